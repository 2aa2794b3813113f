// The powers of alpha in GF(2^8) with F(x) = x^8 + x^7 + x^2 + x + 1, in both
// symbol representations the decoder can work on.
#include <array>
#include <cstdint>

#include "Sarnavel/reedsolomon/ReedSolomon.h"

namespace {

constexpr std::array<uint8_t, 255> ConventionalPowers() {
  std::array<uint8_t, 255> powers{};
  unsigned x = 1;
  for (int i = 0; i < 255; ++i) {
    powers[i] = static_cast<uint8_t>(x);
    x <<= 1;
    if (x & 0x100) x ^= 0x187;
  }
  return powers;
}

// The dual-basis map is linear, so each power is the XOR of the images of the
// conventional basis elements 1, alpha, ..., alpha^7 that it contains.
constexpr std::array<uint8_t, 255> DualPowers() {
  constexpr uint8_t kBasisImages[8] = {0x7B, 0xAF, 0x99, 0xFA, 0x86, 0xEC, 0xEF, 0x8D};
  const std::array<uint8_t, 255> conventional = ConventionalPowers();
  std::array<uint8_t, 255> powers{};
  for (int i = 0; i < 255; ++i) {
    uint8_t d = 0;
    for (int b = 0; b < 8; ++b)
      if (conventional[i] & (1u << b)) d ^= kBasisImages[b];
    powers[i] = d;
  }
  return powers;
}

}  // namespace

constinit const std::array<uint8_t, 255> CReedSolomon::GF256 = ConventionalPowers();
constinit const std::array<uint8_t, 255> CReedSolomon::GF256d = DualPowers();
