// The pairing measure counted from tables and bit masks against the
// encoder: each symbol's hard decision compared with Encode27's symbol,
// symbols of value 128 left out.
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrith/Ombrith.h"
#include "lritrx/PairingCount.h"

namespace {

lritrx::PairingCount ByTheEncoder(const uint8_t* symbols, const uint8_t* decoded, uint8_t startState) {
  Ombrith::Ombrith codec;
  uint8_t hard[16 * 8 + 12];
  codec.Encode27(hard, decoded, 8, startState & 0x3F, 0);
  lritrx::PairingCount count;
  for (int i = 0; i < 128; ++i) {
    if (symbols[i] == 128) continue;
    ++count.compared;
    count.differing += (symbols[i] > 128) != (hard[i] != 0);
  }
  return count;
}

TEST(PairingCount, EqualsComparingWithTheEncoderSymbolBySymbol) {
  std::mt19937 random(5);
  // Symbols drawn to sit often exactly at and next to the no-information
  // value, and at both ends.
  const uint8_t special[] = {0, 1, 127, 128, 129, 254, 255};
  for (int trial = 0; trial < 3000; ++trial) {
    uint8_t decoded[8], symbols[128];
    for (auto& b : decoded) b = static_cast<uint8_t>(random());
    const uint8_t startState = static_cast<uint8_t>(random());  // high bits must not matter
    for (auto& s : symbols)
      s = random() % 3 == 0 ? special[random() % sizeof special] : static_cast<uint8_t>(random());
    if (trial % 10 == 0) {
      // The clean encoding itself, as 0/255, with a few symbols erased.
      Ombrith::Ombrith codec;
      uint8_t hard[16 * 8 + 12];
      codec.Encode27(hard, decoded, 8, startState & 0x3F, 0);
      for (int i = 0; i < 128; ++i) symbols[i] = hard[i] ? 255 : 0;
      symbols[random() % 128] = 128;
    }
    const lritrx::PairingCount expected = ByTheEncoder(symbols, decoded, startState);
    const lritrx::PairingCount actual = lritrx::CountDisagreeing(symbols, decoded, startState);
    ASSERT_EQ(actual.compared, expected.compared) << "trial " << trial;
    ASSERT_EQ(actual.differing, expected.differing) << "trial " << trial;
  }
}

TEST(PairingCount, ExpectedBitsAreTheEncoderSymbols) {
  std::mt19937 random(6);
  for (int trial = 0; trial < 500; ++trial) {
    uint8_t decoded[8];
    for (auto& b : decoded) b = static_cast<uint8_t>(random());
    const uint8_t startState = static_cast<uint8_t>(random() & 0x3F);
    Ombrith::Ombrith codec;
    uint8_t hard[16 * 8 + 12];
    codec.Encode27(hard, decoded, 8, startState, 0);
    uint64_t bits[2];
    lritrx::ExpectedSymbolBits(decoded, startState, bits);
    for (int i = 0; i < 128; ++i) ASSERT_EQ((bits[i / 64] >> (i % 64)) & 1, hard[i]) << "symbol " << i;
  }
}

}  // namespace
