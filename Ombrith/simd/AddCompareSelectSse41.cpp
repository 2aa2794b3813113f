#include "Ombrith/simd/AddCompareSelect.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstring>

#include "Ombrith/simd/BranchSigns.h"

#define OMBRITH_SSE41 __attribute__((target("sse4.1")))

namespace ombrith_simd {
namespace {

// The 64 metrics sit in eight registers of 8 lanes in state order, as
// differences from state 0's metric at the start of the block. Register j
// and j + 4 hold states 32 apart lane by lane: the two inputs of 8
// butterflies, whose 16 new states interleave back into state order.

// A byte mask of a 16-bit compare repeats each lane's bit twice, so even
// decisions taken from the even bits and odd ones from the odd bits
// interleave into state order by themselves.
OMBRITH_SSE41 inline uint32_t Butterflies(__m128i low, __m128i high, __m128i branch, __m128i& first,
                                          __m128i& second) {
  const __m128i even0 = _mm_add_epi16(low, branch), even1 = _mm_sub_epi16(high, branch);
  const __m128i odd0 = _mm_sub_epi16(low, branch), odd1 = _mm_add_epi16(high, branch);
  const __m128i even = _mm_max_epi16(even0, even1), odd = _mm_max_epi16(odd0, odd1);
  // Strictly greater: a tie keeps the lower predecessor.
  const uint32_t evenTaken = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(even1, even0)));
  const uint32_t oddTaken = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(odd1, odd0)));
  first = _mm_unpacklo_epi16(even, odd);
  second = _mm_unpackhi_epi16(even, odd);
  return (evenTaken & 0x5555u) | (oddTaken & 0xAAAAu);
}

// Per lane sign bytes (first, second) and score offsets (see BranchSigns.h).
struct Signs {
  __m128i bytes[4], offset[4];
};

OMBRITH_SSE41 inline void Step(const uint8_t* pair, const Signs& signs, __m128i (&m)[8], uint32_t* slot) {
  int16_t both;
  std::memcpy(&both, pair, 2);
  const __m128i symbols = _mm_set1_epi16(both);
  __m128i n[8];
  uint32_t words[4];
  for (int j = 0; j < 4; ++j) {
    const __m128i branch = _mm_sub_epi16(_mm_maddubs_epi16(symbols, signs.bytes[j]), signs.offset[j]);
    words[j] = Butterflies(m[j], m[j + 4], branch, n[2 * j], n[2 * j + 1]);
  }
  slot[0] = words[0] | (words[1] << 16);
  slot[1] = words[2] | (words[3] << 16);
  for (int r = 0; r < 8; ++r) m[r] = n[r];
}

OMBRITH_SSE41 Signs MakeSigns() {
  alignas(16) int8_t bytes[4][16];
  alignas(16) int16_t offset[4][8];
  for (int j = 0; j < 4; ++j)
    for (int lane = 0; lane < 8; ++lane) {
      const int i = 8 * j + lane;
      bytes[j][2 * lane] = static_cast<int8_t>(kBranchSigns.first[i]);
      bytes[j][2 * lane + 1] = static_cast<int8_t>(kBranchSigns.second[i]);
      offset[j][lane] = static_cast<int16_t>(128 * (kBranchSigns.first[i] + kBranchSigns.second[i]));
    }
  Signs signs;
  for (int j = 0; j < 4; ++j) {
    signs.bytes[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[j]));
    signs.offset[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(offset[j]));
  }
  return signs;
}

OMBRITH_SSE41 inline void Widen(const __m128i (&m)[8], __m128i base, int32_t* metrics) {
  for (int r = 0; r < 8; ++r) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(metrics + 8 * r), _mm_add_epi32(_mm_cvtepi16_epi32(m[r]), base));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(metrics + 8 * r + 4),
                     _mm_add_epi32(_mm_cvtepi16_epi32(_mm_srli_si128(m[r], 8)), base));
  }
}

OMBRITH_SSE41 void AcsBlockSse41(const uint8_t* symbols, int32_t* metrics, int32_t* halfway,
                                 uint32_t (*slots)[2]) {
  const __m128i base = _mm_set1_epi32(metrics[0]);
  __m128i m[8];
  for (int r = 0; r < 8; ++r) {
    const __m128i a = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(metrics + 8 * r)), base);
    const __m128i b = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(metrics + 8 * r + 4)), base);
    m[r] = _mm_packs_epi32(a, b);
  }
  const Signs signs = MakeSigns();
  for (int t = 0; t < 63; ++t) Step(symbols + 2 * t, signs, m, slots[t]);
  Widen(m, base, halfway);
  Step(symbols + 126, signs, m, slots[63]);
  Widen(m, base, metrics);
}

}  // namespace

AcsBlockKernel Sse41Kernel() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") ? AcsBlockSse41 : nullptr;
}

}  // namespace ombrith_simd

#else

namespace ombrith_simd {
AcsBlockKernel Sse41Kernel() { return nullptr; }
}  // namespace ombrith_simd

#endif
