#pragma once
// What both of the simulator's ZIP writers put in their records: fields
// little-endian, and one fixed member time, so that the same members always
// make the same bytes.
#include <cstdint>
#include <vector>

namespace sim {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// 12:00:00 on 24 December 2026, in MS-DOS form.
constexpr uint16_t kZipMemberTime = 12 << 11;
constexpr uint16_t kZipMemberDate = ((2026 - 1980) << 9) | (12 << 5) | 24;

}  // namespace sim
