#pragma once
// The manifest written beside a simulated symbol file: the symbol format and
// channel of the pass, and every file the receiver must write (name, folder
// below the output folder, size, SHA-256). One file entry per line, so that
// shell tools can read it as well as the JSON reader below.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct ManifestFile {
  std::string name;
  std::string folder;
  size_t bytes = 0;
  std::string sha256;
};

struct Manifest {
  std::string format;  // symbol format of the file: soft, soft-i8 or cadu
  double ebn0 = 0;
  uint64_t seed = 0;
  bool inverted = false;
  uint32_t slipEvery = 0;
  size_t frames = 0;
  size_t fillFrames = 0;
  std::vector<ManifestFile> files;
};

std::string ManifestJson(const Manifest& manifest);
// Reads what ManifestJson wrote; nullopt when the text is not such a manifest.
std::optional<Manifest> ParseManifest(const std::string& json);

}  // namespace sim
