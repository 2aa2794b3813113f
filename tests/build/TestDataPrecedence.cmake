# A first configure without LRIT_TEST_DATA caches the default; a second one
# with the variable in the environment must take the environment's folder,
# and a third without it must keep what is cached.
# cmake -DSOURCE=<project source> -DWORK=<scratch folder> -P TestDataPrecedence.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(project_dir ${SOURCE}/tests/build/testdata_project)

function(configure_with env_value expected)
  if(env_value STREQUAL "")
    set(command ${CMAKE_COMMAND} -E env --unset=LRIT_TEST_DATA)
  else()
    set(command ${CMAKE_COMMAND} -E env LRIT_TEST_DATA=${env_value})
  endif()
  execute_process(COMMAND ${command} ${CMAKE_COMMAND} -S ${project_dir} -B ${WORK}/build
                          -DLRIT_SOURCE_DIR=${SOURCE}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configure failed: ${err}")
  endif()
  file(READ ${WORK}/build/chosen.txt chosen)
  if(NOT chosen MATCHES "${expected}")
    message(FATAL_ERROR "LRIT_TEST_DATA='${env_value}': chose '${chosen}', expected '${expected}'")
  endif()
endfunction()

configure_with("" "/shared/data$")
configure_with("${WORK}/from-environment" "/from-environment$")
configure_with("" "/from-environment$")
configure_with("${WORK}/again" "/again$")
file(REMOVE_RECURSE ${WORK})
