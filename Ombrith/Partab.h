#pragma once
// Parity of every byte value: 1 when an odd number of bits is set. The
// encoder reads its symbols from it and the decoder labels its branches by it.
// It lives in the library's namespace: other FEC libraries (libfec) export a
// global table of the same name.
#include <array>
#include <cstdint>

namespace Ombrith {

namespace partab_detail {
constexpr std::array<uint8_t, 256> MakeParityTable() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int ones = 0;
    for (int v = i; v != 0; v >>= 1) ones += v & 1;
    table[i] = static_cast<uint8_t>(ones & 1);
  }
  return table;
}
}  // namespace partab_detail

inline constexpr std::array<uint8_t, 256> Partab = partab_detail::MakeParityTable();

}  // namespace Ombrith
