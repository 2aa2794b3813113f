#pragma once
// The false-colour look-up table for infrared channels, read from a small
// text file (ir-colour-table.txt, described in the file itself), and the
// two pictures made with it: an infrared channel in colour, and a visible
// and an infrared channel of one time combined.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lritrx {

class ColourTable {
 public:
  // From the text of a table file; nullopt with `error` when malformed.
  static std::optional<ColourTable> Parse(const std::string& text, std::string& error);
  static std::optional<ColourTable> Load(const std::string& path, std::string& error);

  const std::array<uint8_t, 3>& Colour(uint8_t count) const { return colours_[count]; }
  int visibleBelow() const { return visibleBelow_; }

  // 8-bit RGB rows from 8-bit grey samples.
  std::vector<uint8_t> Paint(const std::vector<uint8_t>& infrared) const;
  // Both of one size: the visible grey where the infrared count is below
  // visibleBelow(), the table's colour elsewhere.
  std::vector<uint8_t> Combine(const std::vector<uint8_t>& visible,
                               const std::vector<uint8_t>& infrared) const;

 private:
  std::array<std::array<uint8_t, 3>, 256> colours_{};
  int visibleBelow_ = 256;
};

// Where the bundled table lies: `requested` when given, else the installed
// copy (beside the program's share folder, then the configured install
// path), else the copy in the source tree the program was built from.
std::string FindColourTable(const std::string& requested);

// Infrared channels of the GOES-R imager.
inline bool IsInfraredChannel(int channel) { return channel >= 7 && channel <= 16; }

}  // namespace lritrx
