# `cmake --install` into a fresh prefix, then what a station relies on:
# versioned shared libraries with SONAMEs, only the public headers, the
# CMake packages and pkg-config files (an outside program is built both
# ways and run), lritrx running from the prefix with no RPATH into the
# build tree, its manual page listing every option of `receive --help`,
# and the example service unit.
# cmake -DBUILD=<build tree> -DSOURCE=<source tree> -DWORK=<scratch>
#       -DLIBRARIES="Ombrith;Veltrane;Sarnavel[;Phasor]" -DCXX=<compiler> -P InstallTree.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
set(prefix ${WORK}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${command}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix})

# The library folder as installed (lib, or lib/<multiarch>).
file(GLOB_RECURSE configs RELATIVE ${prefix} ${prefix}/*/SarnavelConfig.cmake)
list(LENGTH configs found)
if(NOT (found EQUAL 1))
  message(FATAL_ERROR "one SarnavelConfig.cmake expected, found: ${configs}")
endif()
string(REGEX REPLACE "/cmake/Sarnavel/SarnavelConfig.cmake$" "" libdir "${configs}")

# Shared libraries: real file, SONAME link, development link.
set(expected_headers "")
foreach(lib ${LIBRARIES})
  set(real ${prefix}/${libdir}/lib${lib}.so.${VERSION})
  if(NOT (EXISTS ${real}))
    message(FATAL_ERROR "missing ${real}")
  endif()
  if(NOT (IS_SYMLINK ${prefix}/${libdir}/lib${lib}.so.${SOVERSION}))
    message(FATAL_ERROR "missing SONAME link of ${lib}")
  endif()
  if(NOT (IS_SYMLINK ${prefix}/${libdir}/lib${lib}.so))
    message(FATAL_ERROR "missing development link of ${lib}")
  endif()
  run(readelf -d ${real})
  if(NOT ("${run_output}" MATCHES "SONAME[^\n]*\\[lib${lib}\\.so\\.${SOVERSION}\\]"))
    message(FATAL_ERROR "lib${lib}: no SONAME lib${lib}.so.${SOVERSION}:\n${run_output}")
  endif()
  if(NOT (EXISTS ${prefix}/${libdir}/cmake/${lib}/${lib}ConfigVersion.cmake))
    message(FATAL_ERROR "no version file for ${lib}")
  endif()
  string(TOLOWER ${lib} pc)
  if(NOT (EXISTS ${prefix}/${libdir}/pkgconfig/${pc}.pc))
    message(FATAL_ERROR "no ${pc}.pc")
  endif()
  list(APPEND expected_headers include/${lib}/${lib}.h)
endforeach()
list(APPEND expected_headers include/Sarnavel/Statistics.h)

# Only the public headers.
file(GLOB_RECURSE headers RELATIVE ${prefix} ${prefix}/include/*)
list(SORT headers)
list(SORT expected_headers)
if(NOT ("${headers}" STREQUAL "${expected_headers}"))
  message(FATAL_ERROR "installed headers:\n  ${headers}\nexpected only:\n  ${expected_headers}")
endif()

# Each public header compiles on its own, with nothing but the prefix.
foreach(header ${expected_headers})
  string(REGEX REPLACE "^include/" "" name ${header})
  file(WRITE ${WORK}/one_header.cpp "#include <${name}>\nint main() { return 0; }\n")
  run(${CXX} -std=c++17 -fsyntax-only -I${prefix}/include ${WORK}/one_header.cpp)
endforeach()

# An outside program through find_package ...
set(with_phasor OFF)
if("Phasor" IN_LIST LIBRARIES)
  set(with_phasor ON)
endif()
run(${CMAKE_COMMAND} -S ${SOURCE}/tests/build/outside -B ${WORK}/outside -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DWITH_PHASOR=${with_phasor} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK}/outside)
file(MAKE_DIRECTORY ${WORK}/out)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${libdir} ${WORK}/outside/outside_station ${WORK}/out)
if(NOT ("${run_output}" MATCHES "outside station ok"))
  message(FATAL_ERROR "outside program (CMake) said: ${run_output}")
endif()

# ... and through pkg-config.
set(pc_names "")
foreach(lib ${LIBRARIES})
  string(TOLOWER ${lib} pc)
  list(APPEND pc_names ${pc})
endforeach()
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${libdir}/pkgconfig pkg-config --cflags --libs ${pc_names})
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
set(defines "")
if(with_phasor)
  set(defines -DWITH_PHASOR)
endif()
run(${CXX} -std=c++17 ${defines} ${SOURCE}/tests/build/outside/OutsideStation.cpp ${flags}
    -o ${WORK}/outside_pc)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/${libdir} ${WORK}/outside_pc ${WORK}/out)
if(NOT ("${run_output}" MATCHES "outside station ok"))
  message(FATAL_ERROR "outside program (pkg-config) said: ${run_output}")
endif()

# lritrx: RPATH relative to itself, nothing of the build tree, and it runs
# from the prefix with its libraries found there.
set(lritrx ${prefix}/bin/lritrx)
if(NOT (EXISTS ${lritrx}))
  message(FATAL_ERROR "lritrx not installed")
endif()
run(readelf -d ${lritrx})
if("${run_output}" MATCHES "${BUILD}")
  message(FATAL_ERROR "lritrx keeps a build-tree RPATH:\n${run_output}")
endif()
# Where the library folder is not lib/, the build tree's lib/ follows.
if(NOT ("${run_output}" MATCHES "R(UN)?PATH[^\n]*\\[\\$ORIGIN/\\.\\./${libdir}(:\\$ORIGIN/\\.\\./lib)?\\]"))
  message(FATAL_ERROR "lritrx: no RPATH $ORIGIN/../${libdir}:\n${run_output}")
endif()
# The program in the build tree: its run path has no empty entry, which
# would have the loader look in the current folder.
run(readelf -d ${BUILD}/lritrx/lritrx)
if("${run_output}" MATCHES "R(UN)?PATH[^\n]*(\\[:|::|:\\])")
  message(FATAL_ERROR "lritrx in the build tree has an empty run path entry:\n${run_output}")
endif()
run(ldd ${lritrx})
foreach(lib Ombrith Veltrane Sarnavel)
  if(NOT ("${run_output}" MATCHES "lib${lib}\\.so\\.${SOVERSION} => ${prefix}/(bin/\\.\\./)?${libdir}/"))
    message(FATAL_ERROR "lritrx does not load lib${lib} from the prefix:\n${run_output}")
  endif()
endforeach()
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${lritrx} simulate --out ${WORK}/pass.cadu --content small --format cadu)
run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${lritrx} receive ${WORK}/pass.cadu --format cadu --out ${WORK}/rx --quiet)
file(GLOB written ${WORK}/rx/lrit/*)
list(LENGTH written count)
if(NOT (count GREATER 3))
  message(FATAL_ERROR "installed lritrx wrote ${count} LRIT files")
endif()

# The manual page names every option of `receive --help`.
set(man ${prefix}/share/man/man1/lritrx.1)
if(NOT (EXISTS ${man}))
  message(FATAL_ERROR "no manual page")
endif()
file(READ ${man} page)
string(REPLACE "\\-" "-" page "${page}")
run(${lritrx} receive --help)
string(REGEX MATCHALL "(^|[ \n])--[a-z0-9-]+" options "${run_output}")
foreach(option ${options})
  string(STRIP "${option}" option)
  string(FIND "${page}" "${option}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the manual page lacks ${option} of `receive --help`")
  endif()
endforeach()

if(NOT (EXISTS ${prefix}/share/doc/lritrx/examples/lritrx.service))
  message(FATAL_ERROR "no example service unit")
endif()
file(REMOVE_RECURSE ${WORK})
