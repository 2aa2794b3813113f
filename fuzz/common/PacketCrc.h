#pragma once
// CRC-16 of a source packet's user data (CCITT polynomial 0x1021, register
// preset to ones, no final XOR), computed bit by bit so that it does not
// share the receiver's table.
#include <cstddef>
#include <cstdint>

namespace fuzz {

inline uint16_t PacketCrc(const uint8_t* data, size_t length) {
  uint16_t reg = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    reg ^= static_cast<uint16_t>(data[i] << 8);
    for (int b = 0; b < 8; ++b)
      reg = static_cast<uint16_t>((reg & 0x8000) ? (reg << 1) ^ 0x1021 : reg << 1);
  }
  return reg;
}

}  // namespace fuzz
