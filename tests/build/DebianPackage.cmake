# `cpack -G DEB` from the build tree: the package holds the station
# program, its manual page, the example service unit and the libraries
# with their headers, and depends on the shared libraries it loads.
# cmake -DBUILD=<build tree> -DWORK=<scratch> -DCPACK=<cpack> -P DebianPackage.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${WORK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}\n${err}")
endif()
file(GLOB packages ${WORK}/lritrx_*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one lritrx_*.deb in ${WORK}, found ${count}")
endif()
execute_process(COMMAND dpkg-deb -c ${packages} OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
execute_process(COMMAND dpkg-deb -f ${packages} Depends OUTPUT_VARIABLE depends)
foreach(path ./usr/bin/lritrx ./usr/share/man/man1/lritrx.1 ./usr/share/doc/lritrx/examples/lritrx.service
             ./usr/include/Sarnavel/Sarnavel.h ./usr/lib/pkgconfig/sarnavel.pc
             ./usr/lib/cmake/Sarnavel/SarnavelConfig.cmake)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${path}:\n${contents}")
  endif()
endforeach()
foreach(lib Ombrith Veltrane Sarnavel)
  if(NOT contents MATCHES "/usr/lib/lib${lib}\\.so\\.[0-9]+ -> lib${lib}\\.so\\.")
    message(FATAL_ERROR "the package lacks the SONAME link of lib${lib}:\n${contents}")
  endif()
endforeach()
foreach(dependency libnng1 libcivetweb1 libpng16-16)
  if(NOT depends MATCHES "${dependency}")
    message(FATAL_ERROR "the package does not depend on ${dependency}: ${depends}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
