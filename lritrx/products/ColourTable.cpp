/*
 * Expands a short list of anchor colours into a full table of 256 and paints 8-bit samples by
 * looking each one up. Load reads the file and leaves the rest to Parse, which fills every entry
 * before it returns a table, so Paint and Combine index it with any sample and need no range
 * check. FindColourTable only chooses a path; reading it is a separate step.
 */
#include "lritrx/products/ColourTable.h"

#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "lritrx/FileBytes.h"

#ifndef LRITRX_SOURCE_DATA_DIR
#define LRITRX_SOURCE_DATA_DIR ""
#endif
#ifndef LRITRX_INSTALLED_DATA_DIR
#define LRITRX_INSTALLED_DATA_DIR ""
#endif

namespace lritrx {

std::optional<ColourTable> ColourTable::Parse(const std::string& text, std::string& error) {
  ColourTable t;
  std::map<int, std::array<int, 3>> anchors;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Comment and blank lines are counted too, so an error names the line as an editor shows it.
    ++number;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;
    std::string extra;
    auto bad = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    if (first == "visible-below") {
      int n;
      // The extra read succeeds only if something follows the number, which makes the line
      // malformed. With 0 Combine never uses the visible grey; with 256, above any 8-bit count, it
      // does so throughout.
      if (!(words >> n) || n < 0 || n > 256 || (words >> extra)) return bad("visible-below needs 0-256");
      t.visibleBelow_ = n;
      continue;
    }
    int count, r, g, b;
    // `words` has already given up its first word, so the four numbers are read from a fresh
    // stream.
    std::istringstream all(line);
    if (!(all >> count >> r >> g >> b) || (all >> extra) || count < 0 || count > 255 || r < 0 ||
        r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
      return bad("expected COUNT R G B, each 0-255");
    // The map sorts by count, so lines may come in any order; a count given twice keeps its last
    // colour.
    anchors[count] = {r, g, b};
  }
  if (anchors.empty()) {
    error = "no colours in the table";
    return std::nullopt;
  }
  for (int c = 0; c < 256; ++c) {
    auto hi = anchors.lower_bound(c);
    std::array<int, 3> colour;
    // Counts above the last anchor take its colour, and counts below the first take the first's:
    // no extrapolation.
    if (hi == anchors.end()) colour = anchors.rbegin()->second;
    else if (hi->first == c || hi == anchors.begin()) colour = hi->second;
    else {
      auto lo = std::prev(hi);
      // Linear between the neighbours, with span / 2 added to round to nearest. Between red 0 at
      // count 100 and red 255 at 110, count 103 gives (0 * 7 + 255 * 3 + 5) / 10 = 77. `lo` lies
      // below `c` and `hi` above it, so the span is never zero.
      int span = hi->first - lo->first, at = c - lo->first;
      for (int k = 0; k < 3; ++k)
        colour[k] = (lo->second[k] * (span - at) + hi->second[k] * at + span / 2) / span;
    }
    for (int k = 0; k < 3; ++k) t.colours_[size_t(c)][size_t(k)] = uint8_t(colour[size_t(k)]);
  }
  return t;
}

std::optional<ColourTable> ColourTable::Load(const std::string& path, std::string& error) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  auto t = Parse(std::string(bytes->begin(), bytes->end()), error);
  if (!t) error = path + ": " + error;
  return t;
}

std::vector<uint8_t> ColourTable::Paint(const std::vector<uint8_t>& infrared) const {
  std::vector<uint8_t> rgb(infrared.size() * 3);
  for (size_t i = 0; i < infrared.size(); ++i) {
    const auto& c = colours_[infrared[i]];
    rgb[3 * i] = c[0];
    rgb[3 * i + 1] = c[1];
    rgb[3 * i + 2] = c[2];
  }
  return rgb;
}

std::vector<uint8_t> ColourTable::Combine(const std::vector<uint8_t>& visible,
                                          const std::vector<uint8_t>& infrared) const {
  std::vector<uint8_t> rgb(infrared.size() * 3);
  // Should the visible picture be shorter, the pixels past its end stay black.
  for (size_t i = 0; i < infrared.size() && i < visible.size(); ++i) {
    if (infrared[i] < visibleBelow_) {
      rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = visible[i];
    } else {
      const auto& c = colours_[infrared[i]];
      rgb[3 * i] = c[0];
      rgb[3 * i + 1] = c[1];
      rgb[3 * i + 2] = c[2];
    }
  }
  return rgb;
}

std::string FindColourTable(const std::string& requested) {
  if (!requested.empty()) return requested;
  namespace fs = std::filesystem;
  const char* name = "ir-colour-table.txt";
  std::vector<fs::path> places;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // A program at /usr/bin/NAME looks in /usr/share/lritrx.
  if (!ec) places.push_back(self.parent_path().parent_path() / "share" / "lritrx" / name);
  if (*LRITRX_INSTALLED_DATA_DIR) places.push_back(fs::path(LRITRX_INSTALLED_DATA_DIR) / name);
  if (*LRITRX_SOURCE_DATA_DIR) places.push_back(fs::path(LRITRX_SOURCE_DATA_DIR) / name);
  for (const fs::path& p : places)
    if (fs::is_regular_file(p, ec)) return p.string();
  // With no file found the last place is still returned, so that Load's error can name a path.
  return places.empty() ? name : places.back().string();
}

}  // namespace lritrx
