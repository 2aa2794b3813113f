#pragma once
// Where the recorded frames and official test vectors live. Tests that need
// them call RequireTestData() and are skipped with a clear message when the
// folder is absent.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace testdata {

inline std::optional<std::filesystem::path> Folder() {
  const char* env = std::getenv("LRIT_TEST_DATA");
  std::filesystem::path dir = (env && *env) ? env : LRIT_TEST_DATA_DEFAULT;
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return dir;
  return std::nullopt;
}

using Path = std::filesystem::path;

}  // namespace testdata

// Skips the current test unless DATA_FOLDER/relative exists; sets `path`.
#define REQUIRE_TEST_DATA(path, relative)                                         \
  testdata::Path path;                                                            \
  do {                                                                            \
    auto folder_ = testdata::Folder();                                            \
    if (!folder_ || !std::filesystem::exists(*folder_ / (relative)))              \
      GTEST_SKIP() << "test data " << (relative)                                  \
                   << " not found (set LRIT_TEST_DATA to the shared data folder)"; \
    path = *folder_ / (relative);                                                 \
  } while (0)
