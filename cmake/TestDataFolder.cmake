# LRIT_TEST_DATA: the folder of recorded frames and official test vectors.
# A value in the environment wins over the one an earlier configure cached,
# so that exporting it before a second configure takes effect.
set(lrit_test_data_doc
    "Folder of recorded frames and official test vectors; tests that need it skip when absent")
if(NOT "$ENV{LRIT_TEST_DATA}" STREQUAL "")
  set(LRIT_TEST_DATA "$ENV{LRIT_TEST_DATA}" CACHE PATH "${lrit_test_data_doc}" FORCE)
else()
  set(LRIT_TEST_DATA "${PROJECT_SOURCE_DIR}/../shared/data" CACHE PATH "${lrit_test_data_doc}")
endif()
