# Installs each shared library of the project (SONAME from its major
# version) with only its public headers, a CMake package (find_package(NAME)
# gives NAME::NAME) and a pkg-config file (lower-case name); the station
# program with an RPATH relative to itself, never one into the build tree;
# its manual page and the example service unit.

# Libraries and their public headers, relative to the source tree.
set(lrit_public_Ombrith Ombrith/Ombrith.h)
set(lrit_public_Veltrane Veltrane/Veltrane.h)
set(lrit_public_Sarnavel Sarnavel/Sarnavel.h Sarnavel/Statistics.h)
set(lrit_public_Phasor Phasor/Phasor.h)
set(lrit_summary_Ombrith "Rate 1/2, K = 7 soft-decision Viterbi decoder and convolutional encoder")
set(lrit_summary_Veltrane "NRZ-M line decoder")
set(lrit_summary_Sarnavel "HRIT/LRIT frame processor: sync, Reed-Solomon, packets, LRIT and EMWIN files")
set(lrit_summary_Phasor "BPSK demodulator: complex baseband samples to soft symbols")

set(LRIT_INSTALLED_LIBRARIES "")
# pkg-config files find their prefix from where they lie.
file(RELATIVE_PATH lrit_pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" lrit_pc_to_prefix "${lrit_pc_to_prefix}")

include(CMakePackageConfigHelpers)
foreach(lib Ombrith Veltrane Sarnavel Phasor)
  if(NOT TARGET ${lib})
    continue()
  endif()
  list(APPEND LRIT_INSTALLED_LIBRARIES ${lib})
  install(TARGETS ${lib} EXPORT ${lib}Targets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  foreach(header ${lrit_public_${lib}})
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder}
            COMPONENT development)
  endforeach()

  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${lib})
  install(EXPORT ${lib}Targets NAMESPACE ${lib}:: DESTINATION ${package_dir} COMPONENT development)
  file(WRITE ${PROJECT_BINARY_DIR}/package/${lib}Config.cmake
       "# ${lib}: ${lrit_summary_${lib}}.\n"
       "# find_package(${lib}) gives the imported target ${lib}::${lib}.\n"
       "include(\"\${CMAKE_CURRENT_LIST_DIR}/${lib}Targets.cmake\")\n")
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/${lib}ConfigVersion.cmake
                                   VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/package/${lib}Config.cmake
                ${PROJECT_BINARY_DIR}/package/${lib}ConfigVersion.cmake
          DESTINATION ${package_dir} COMPONENT development)

  string(TOLOWER ${lib} pc_name)
  set(LRIT_PC_NAME ${lib})
  set(LRIT_PC_SUMMARY "${lrit_summary_${lib}}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/library.pc.in
                 ${PROJECT_BINARY_DIR}/package/${pc_name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${pc_name}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
endforeach()

if(TARGET lritrx)
  # Found beside the libraries when installed anywhere, and in the build
  # tree, where the program sits one folder below lib/. The program is built
  # with this path from the start: a build path that install rewrites ends in
  # an empty entry, with which the loader would also look in the current
  # folder.
  file(RELATIVE_PATH lrit_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  set(lrit_program_rpath "$ORIGIN/${lrit_bin_to_lib}")
  if(NOT lrit_bin_to_lib STREQUAL "../lib")
    list(APPEND lrit_program_rpath "$ORIGIN/../lib")
  endif()
  set_target_properties(lritrx PROPERTIES INSTALL_RPATH "${lrit_program_rpath}" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS lritrx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lritrx.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT runtime)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lritrx.service ${PROJECT_SOURCE_DIR}/packaging/lritrx.env
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/lritrx/examples COMPONENT runtime)
endif()
