# Every registered test name must be stable from run to run: a name that
# carries a memory address (a parameter printed as a pointer or as raw
# bytes) changes with each build and cannot be selected or compared.
# cmake -DBUILD=<build tree> -DCTEST=<ctest> -P TestNamesWithoutAddresses.cmake
execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest -N failed")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" names "${listing}")
list(LENGTH names count)
if(count LESS 50)
  message(FATAL_ERROR "only ${count} tests listed")
endif()
set(bad "")
foreach(name IN LISTS names)
  if(name MATCHES "0x[0-9A-Fa-f]+|[0-9]+-byte object|<[0-9A-F][0-9A-F]-|GetParam\\(\\)")
    string(APPEND bad "  ${name}\n")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "test names with addresses or raw bytes:\n${bad}")
endif()
message(STATUS "${count} test names, none with an address")
