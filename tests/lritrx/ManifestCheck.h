#pragma once
// Holds the files a run wrote against the manifest of the simulated pass.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunProgram.h"
#include "simulator/Manifest.h"
#include "simulator/Sha256.h"

struct ManifestOutcome {
  size_t expected = 0, exact = 0, missing = 0, wrong = 0;
};

inline ManifestOutcome CheckAgainstManifest(const std::filesystem::path& manifestPath,
                                            const std::filesystem::path& outDir) {
  auto manifest = sim::ParseManifest(ReadText(manifestPath));
  EXPECT_TRUE(manifest.has_value()) << manifestPath;
  ManifestOutcome o;
  if (!manifest) return o;
  for (const auto& f : manifest->files) {
    ++o.expected;
    auto p = outDir / f.folder / f.name;
    if (!std::filesystem::exists(p)) {
      ++o.missing;
      continue;
    }
    std::string bytes = ReadText(p);
    bool same = bytes.size() == f.bytes &&
                sim::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == f.sha256;
    ++(same ? o.exact : o.wrong);
    if (!same) ADD_FAILURE() << "wrong content: " << p;
  }
  return o;
}
