# Independent libraries used as peers in tests and benchmarks, through their
# public headers only. Each is optional: what needs it is built when found.
find_package(PkgConfig QUIET)

find_path(LIBFEC_INCLUDE_DIR fec.h)
find_library(LIBFEC_LIBRARY fec)
if(LIBFEC_INCLUDE_DIR AND LIBFEC_LIBRARY)
  add_library(peer_libfec INTERFACE)
  target_include_directories(peer_libfec INTERFACE ${LIBFEC_INCLUDE_DIR})
  target_link_libraries(peer_libfec INTERFACE ${LIBFEC_LIBRARY})
  set(HAVE_LIBFEC ON)
endif()

find_path(LIBAEC_INCLUDE_DIR libaec.h)
find_library(LIBAEC_LIBRARY aec)
if(LIBAEC_INCLUDE_DIR AND LIBAEC_LIBRARY)
  add_library(peer_libaec INTERFACE)
  target_include_directories(peer_libaec INTERFACE ${LIBAEC_INCLUDE_DIR})
  target_link_libraries(peer_libaec INTERFACE ${LIBAEC_LIBRARY})
  set(HAVE_LIBAEC ON)
endif()

if(PkgConfig_FOUND)
  pkg_check_modules(VOLK QUIET IMPORTED_TARGET volk)
  if(VOLK_FOUND)
    add_library(peer_volk INTERFACE)
    target_link_libraries(peer_volk INTERFACE PkgConfig::VOLK)
    set(HAVE_VOLK ON)
  endif()
endif()

message(STATUS "Peers: libfec=${HAVE_LIBFEC} libaec=${HAVE_LIBAEC} volk=${HAVE_VOLK}")
