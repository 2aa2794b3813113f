#include "Ombrith/simd/AddCompareSelect.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "Ombrith/simd/BranchSigns.h"

#define OMBRITH_SSE41 __attribute__((target("sse4.1")))

namespace ombrith_simd {
namespace {

// Old states i (in `low`) and i + 32 (in `high`), 8 butterflies, into the 16
// new states 2i, 2i + 1 in order (`first`, `second`) and their 16 decisions.
OMBRITH_SSE41 inline uint32_t Butterflies(__m128i low, __m128i high, __m128i branch, __m128i& first,
                                          __m128i& second) {
  const __m128i even0 = _mm_add_epi16(low, branch), even1 = _mm_sub_epi16(high, branch);
  const __m128i odd0 = _mm_sub_epi16(low, branch), odd1 = _mm_add_epi16(high, branch);
  const __m128i even = _mm_max_epi16(even0, even1), odd = _mm_max_epi16(odd0, odd1);
  // Strictly greater: a tie keeps the lower predecessor.
  const __m128i evenTaken = _mm_cmpgt_epi16(even1, even0), oddTaken = _mm_cmpgt_epi16(odd1, odd0);
  first = _mm_unpacklo_epi16(even, odd);
  second = _mm_unpackhi_epi16(even, odd);
  const __m128i taken = _mm_packs_epi16(_mm_unpacklo_epi16(evenTaken, oddTaken), _mm_unpackhi_epi16(evenTaken, oddTaken));
  return static_cast<uint32_t>(_mm_movemask_epi8(taken));
}

struct Signs {
  __m128i first[4], second[4];
};

OMBRITH_SSE41 inline void Step(const uint8_t* pair, const Signs& signs, __m128i (&m)[8], uint32_t* slot) {
  const __m128i x = _mm_set1_epi16(static_cast<int16_t>(pair[0] - 128));
  const __m128i y = _mm_set1_epi16(static_cast<int16_t>(pair[1] - 128));
  __m128i n[8];
  uint32_t words[4];
  for (int j = 0; j < 4; ++j) {
    const __m128i branch = _mm_add_epi16(_mm_sign_epi16(x, signs.first[j]), _mm_sign_epi16(y, signs.second[j]));
    words[j] = Butterflies(m[j], m[j + 4], branch, n[2 * j], n[2 * j + 1]);
  }
  slot[0] = words[0] | (words[1] << 16);
  slot[1] = words[2] | (words[3] << 16);
  for (int r = 0; r < 8; ++r) m[r] = n[r];
}

OMBRITH_SSE41 void AcsBlockSse41(const uint8_t* symbols, int16_t* metrics, int16_t* halfway,
                                 uint32_t (*slots)[2]) {
  __m128i m[8];
  for (int r = 0; r < 8; ++r) m[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(metrics + 8 * r));
  Signs signs;
  for (int j = 0; j < 4; ++j) {
    signs.first[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(kBranchSigns.first + 8 * j));
    signs.second[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(kBranchSigns.second + 8 * j));
  }
  for (int t = 0; t < 63; ++t) Step(symbols + 2 * t, signs, m, slots[t]);
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(halfway + 8 * r), m[r]);
  Step(symbols + 126, signs, m, slots[63]);
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(reinterpret_cast<__m128i*>(metrics + 8 * r), m[r]);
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
