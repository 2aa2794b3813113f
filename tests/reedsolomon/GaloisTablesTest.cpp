// The dual-basis table is given by its basis images; check it against the
// trace definition of the CCSDS dual basis, computed independently here.
#include <gtest/gtest.h>

#include <cstdint>

#include "Sarnavel/reedsolomon/ReedSolomon.h"

namespace {

// Shift-and-add product modulo 0x187. Whenever doubling x sets bit 8, the XOR folds it back below
// 0x100: 0x80 doubled is 0x100, which becomes 0x87, the entry after 0x80 in the powers checked
// below.
uint8_t MulConventional(uint8_t a, uint8_t b) {
  unsigned product = 0, x = a;
  for (int bit = 0; bit < 8; ++bit) {
    if (b & (1u << bit)) product ^= x;
    x <<= 1;
    if (x & 0x100) x ^= 0x187;
  }
  return static_cast<uint8_t>(product);
}

uint8_t Power(uint8_t base, int e) {
  uint8_t result = 1;
  while (e-- > 0) result = MulConventional(result, base);
  return result;
}

// Adds y, y^2, y^4 up to y^128 by squaring the term after each step. Addition is XOR, so the trace
// of 1 is eight ones cancelling to 0.
int Trace(uint8_t y) {
  uint8_t sum = 0, term = y;
  for (int i = 0; i < 8; ++i) {
    sum ^= term;
    term = MulConventional(term, term);
  }
  return sum;  // 0 or 1 for a trace
}

}  // namespace

TEST(GaloisTables, ConventionalPowersFollowTheFieldPolynomial) {
  const uint8_t start[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x87, 0x89, 0x95};
  for (size_t i = 0; i < sizeof start; ++i) EXPECT_EQ(CReedSolomon::GF256[i], start[i]) << i;
  for (int i = 0; i < 255; ++i)
    ASSERT_EQ(CReedSolomon::GF256[i], Power(2, i)) << i;
}

TEST(GaloisTables, DualPowersAreTraceCoordinates) {
  const uint8_t beta117 = Power(2, 117);
  for (int i = 0; i < 255; ++i) {
    const uint8_t x = Power(2, i);
    uint8_t dual = 0;
    for (int k = 0; k < 8; ++k) {
      const int bit = Trace(MulConventional(Power(beta117, k), x));
      ASSERT_LE(bit, 1);
      // Coordinate k lands in bit 7 - k, so k = 0 is the top bit. For x = 1 that bit is the trace
      // of 1, which is 0, as in 0x7B.
      dual |= static_cast<uint8_t>(bit << (7 - k));
    }
    ASSERT_EQ(CReedSolomon::GF256d[i], dual) << "alpha^" << i;
  }
  EXPECT_EQ(CReedSolomon::GF256d[0], 0x7B);
}
