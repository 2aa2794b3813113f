/*
 * Computes the syndromes and the roots of sigma for one codeword, sixteen field elements at a
 * time. Both reduce to scaling table rows by a constant and adding the products, which in this
 * field is XOR. The tables are only read here, through aligned loads, so a VectorTables must keep
 * its 16-byte alignment wherever it is allocated.
 */
#include "Sarnavel/reedsolomon/VectorSteps.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace rsfast {
namespace {

__attribute__((target("sse4.1"))) inline __m128i MulConstant(const VectorTables& t, __m128i x,
                                                             uint8_t c) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i low = _mm_and_si128(x, nibble);
  // The 16-bit shift pulls bits of the neighbouring byte into the upper nibble; the mask clears
  // them, leaving shuffle indices 0..15.
  const __m128i high = _mm_and_si128(_mm_srli_epi16(x, 4), nibble);
  return _mm_xor_si128(
      _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(t.mulLow[c])), low),
      _mm_shuffle_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(t.mulHigh[c])), high));
}

}  // namespace

__attribute__((target("sse4.1"))) void SyndromesSse41(const VectorTables& t,
                                                      const uint8_t remainder[32],
                                                      uint8_t syndromes[32]) {
  __m128i first = _mm_setzero_si128(), second = _mm_setzero_si128();
  for (int k = 0; k < VectorTables::kParity; ++k) {
    const uint8_t c = remainder[k];
    if (c == 0) continue;
    const __m128i* w = reinterpret_cast<const __m128i*>(t.syndromeWeights[k]);
    first = _mm_xor_si128(first, MulConstant(t, _mm_load_si128(w), c));
    second = _mm_xor_si128(second, MulConstant(t, _mm_load_si128(w + 1), c));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(syndromes), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(syndromes + 16), second);
}

// Sixteen points per step: term j holds sigma_j beta^(j t) for t = t0..t0+15
// and moves on by one multiplication with beta^(16 j).
__attribute__((target("sse4.1"))) int LocationsSse41(const VectorTables& t, const uint8_t* sigma,
                                                     int degree, int first, uint8_t locations[16]) {
  constexpr int kN = 255;
  __m128i terms[VectorTables::kErrors];
  uint8_t steps[VectorTables::kErrors];
  int count = 0;
  for (int j = 1; j <= degree; ++j) {
    if (sigma[j] == 0) continue;
    // Zero coefficients were skipped because they have no logarithm. The sum is at most 254 + 254
    // = 508, inside the 510 entries of exp.
    const uint8_t start = t.exp[t.log[sigma[j]] + (t.poa * j * first) % kN];
    terms[count] = MulConstant(t, _mm_load_si128(reinterpret_cast<const __m128i*>(t.lanePowers[j])), start);
    steps[count] = t.blockStep[j];
    ++count;
  }
  const __m128i constant = _mm_set1_epi8(static_cast<char>(sigma[0]));
  const __m128i zero = _mm_setzero_si128();
  int found = 0;
  for (int t0 = first; t0 <= kN; t0 += 16) {
    // Gives up once fewer points remain than roots still missing.
    if (degree - found > kN - t0 + 1) return -1;
    __m128i sum = constant;
    for (int m = 0; m < count; ++m) {
      sum = _mm_xor_si128(sum, terms[m]);
      terms[m] = MulConstant(t, terms[m], steps[m]);
    }
    unsigned roots = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sum, zero)));
    const int lanes = kN - t0 + 1;
    // From first = 1 the last step starts at t0 = 241 with 15 valid lanes, so the mask is 0x7FFF.
    // Lane 15 would be t = 256, the same point as t = 1, and could count a root twice.
    if (lanes < 16) roots &= (1u << lanes) - 1;
    while (roots) {
      const int lane = __builtin_ctz(roots);
      // Clears the lowest set bit, so locations come out in increasing t.
      roots &= roots - 1;
      locations[found++] = static_cast<uint8_t>(kN - (t0 + lane));
      if (found == degree) return found;
    }
  }
  return found == degree ? found : -1;
}

}  // namespace rsfast

#endif
