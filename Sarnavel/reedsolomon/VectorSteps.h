#pragma once
// Vector forms of the two costliest steps of a dirty codeword, syndromes and
// root search, for x86 CPUs with SSE4.1. They multiply 16 field elements by
// one constant at a time with nibble tables, which works in either symbol
// representation because multiplying by a constant is linear.
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define RSFAST_X86 1
#endif

namespace rsfast {

struct VectorTables {
  static constexpr int kErrors = 16;
  static constexpr int kParity = 32;
  alignas(16) uint8_t mulLow[256][16];   // c * n
  alignas(16) uint8_t mulHigh[256][16];  // c * (n << 4)
  // Weight of remainder coefficient k in syndrome s: beta^((mo + s)(k - 32)).
  alignas(16) uint8_t syndromeWeights[kParity][kParity];
  alignas(16) uint8_t lanePowers[kErrors + 1][16];  // beta^(j l), l = 0..15
  uint8_t blockStep[kErrors + 1];                    // beta^(16 j)
  uint8_t exp[510];
  uint8_t log[256];
  int poa;
};

// syndromes[s] from a codeword's register remainder r(x) x^32 mod g(x).
void SyndromesSse41(const VectorTables& tables, const uint8_t remainder[32], uint8_t syndromes[32]);

// The roots of sigma (coefficients 0..degree) among beta^t, t = first..255,
// as degrees 255 - t in increasing t. Returns their number when it equals
// `degree`, otherwise -1.
int LocationsSse41(const VectorTables& tables, const uint8_t* sigma, int degree, int first,
                   uint8_t locations[16]);

}  // namespace rsfast
