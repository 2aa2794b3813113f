#pragma once
// A ZIP archive whose members are stored (not compressed): what HRIT EMWIN
// files carry, bulletins packed for the broadcast.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct ZipMember {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Local headers, member data, central directory and its end record, with
// each member's CRC-32. Members and the archive must stay below 4 GB.
std::vector<uint8_t> StoredZip(const std::vector<ZipMember>& members);

// The CRC-32 of ZIP (reflected polynomial 0xEDB88320, preset and final XOR).
uint32_t ZipCrc32(const uint8_t* data, size_t length);

}  // namespace sim
