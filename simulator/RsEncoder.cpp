// Systematic CCSDS RS(255,223) encoder over GF(2^8) with F(x) = x^8+x^7+x^2+x+1
// and g(x) = prod (x - alpha^(11 j)), j = 112..143, interleave 4. Works in the
// conventional basis internally; the dual basis is converted at the edges, as
// a transmitter does.
#include "simulator/RsEncoder.h"

#include <array>
#include <cstring>

namespace sim {
namespace {

constexpr int kN = 255;
constexpr int kParity = 32;
constexpr int kData = kN - kParity;
constexpr int kInterleave = 4;

struct RsTables {
  std::array<uint8_t, 256> exp{};   // exp[i] = alpha^i (i < 255)
  std::array<int, 256> log{};       // log[alpha^i] = i
  std::array<uint8_t, 256> toDual{};
  std::array<uint8_t, 256> fromDual{};
  std::array<uint8_t, kParity + 1> generator{};  // coefficient of x^i at index i

  uint8_t Mul(uint8_t a, uint8_t b) const {
    if (a == 0 || b == 0) return 0;
    return exp[(log[a] + log[b]) % kN];
  }

  RsTables() {
    unsigned x = 1;
    for (int i = 0; i < kN; ++i) {
      exp[i] = static_cast<uint8_t>(x);
      log[x] = i;
      x <<= 1;
      if (x & 0x100) x ^= 0x187;
    }
    // Dual-basis images of 1, alpha, ..., alpha^7; the map is linear.
    constexpr uint8_t kBasisImages[8] = {0x7B, 0xAF, 0x99, 0xFA, 0x86, 0xEC, 0xEF, 0x8D};
    for (int v = 0; v < 256; ++v) {
      uint8_t d = 0;
      for (int b = 0; b < 8; ++b)
        if (v & (1 << b)) d ^= kBasisImages[b];
      toDual[v] = d;
      fromDual[d] = static_cast<uint8_t>(v);
    }
    generator[0] = 1;
    for (int j = 112; j <= 143; ++j) {
      const uint8_t root = exp[(11 * j) % kN];
      const int degree = j - 112;  // degree of the product so far
      for (int i = degree + 1; i > 0; --i)
        generator[i] = static_cast<uint8_t>(generator[i - 1] ^ Mul(generator[i], root));
      generator[0] = Mul(generator[0], root);
    }
  }
};

const RsTables& Tables() {
  static const RsTables tables;
  return tables;
}

}  // namespace

void RsEncodeBlock(const uint8_t* data892, uint8_t* block1020, bool dualBasis) {
  const RsTables& t = Tables();
  std::memmove(block1020, data892, kData * kInterleave);
  for (int cw = 0; cw < kInterleave; ++cw) {
    // Shift register holding the remainder of data(x) * x^32 mod g(x);
    // reg[i] is the coefficient of x^i.
    std::array<uint8_t, kParity> reg{};
    for (int j = 0; j < kData; ++j) {
      uint8_t symbol = block1020[kInterleave * j + cw];
      if (dualBasis) symbol = t.fromDual[symbol];
      const uint8_t feedback = symbol ^ reg[kParity - 1];
      for (int i = kParity - 1; i > 0; --i)
        reg[i] = static_cast<uint8_t>(reg[i - 1] ^ t.Mul(feedback, t.generator[i]));
      reg[0] = t.Mul(feedback, t.generator[0]);
    }
    for (int j = 0; j < kParity; ++j) {
      const uint8_t check = reg[kParity - 1 - j];
      block1020[kInterleave * (kData + j) + cw] = dualBasis ? t.toDual[check] : check;
    }
  }
}

}  // namespace sim
