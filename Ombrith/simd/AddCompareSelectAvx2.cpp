#include "Ombrith/simd/AddCompareSelect.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "Ombrith/simd/BranchSigns.h"

#define OMBRITH_AVX2 __attribute__((target("avx2")))

namespace ombrith_simd {
namespace {

// Old states i (in `low`) and i + 32 (in `high`), 16 butterflies, into the
// 32 new states 2i, 2i + 1 in order (`first`, `second`) and their decision word.
OMBRITH_AVX2 inline uint32_t Butterflies(__m256i low, __m256i high, __m256i branch, __m256i& first,
                                         __m256i& second) {
  const __m256i even0 = _mm256_add_epi16(low, branch), even1 = _mm256_sub_epi16(high, branch);
  const __m256i odd0 = _mm256_sub_epi16(low, branch), odd1 = _mm256_add_epi16(high, branch);
  const __m256i even = _mm256_max_epi16(even0, even1), odd = _mm256_max_epi16(odd0, odd1);
  // Strictly greater: a tie keeps the lower predecessor.
  const __m256i evenTaken = _mm256_cmpgt_epi16(even1, even0), oddTaken = _mm256_cmpgt_epi16(odd1, odd0);
  // Interleaving even and odd gives state order within each 128-bit lane:
  // lo holds new states 0-7 | 16-23 of the 32, hi 8-15 | 24-31.
  const __m256i lo = _mm256_unpacklo_epi16(even, odd), hi = _mm256_unpackhi_epi16(even, odd);
  first = _mm256_permute2x128_si256(lo, hi, 0x20);
  second = _mm256_permute2x128_si256(lo, hi, 0x31);
  // Packing lo and hi lane by lane puts the decisions in state order.
  const __m256i takenLo = _mm256_unpacklo_epi16(evenTaken, oddTaken);
  const __m256i takenHi = _mm256_unpackhi_epi16(evenTaken, oddTaken);
  return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_packs_epi16(takenLo, takenHi)));
}

struct Signs {
  __m256i first[2], second[2];
};

OMBRITH_AVX2 inline void Step(const uint8_t* pair, const Signs& signs, __m256i (&m)[4], uint32_t* slot) {
  const __m256i x = _mm256_set1_epi16(static_cast<int16_t>(pair[0] - 128));
  const __m256i y = _mm256_set1_epi16(static_cast<int16_t>(pair[1] - 128));
  const __m256i branch0 = _mm256_add_epi16(_mm256_sign_epi16(x, signs.first[0]), _mm256_sign_epi16(y, signs.second[0]));
  const __m256i branch1 = _mm256_add_epi16(_mm256_sign_epi16(x, signs.first[1]), _mm256_sign_epi16(y, signs.second[1]));
  __m256i n0, n1, n2, n3;
  slot[0] = Butterflies(m[0], m[2], branch0, n0, n1);
  slot[1] = Butterflies(m[1], m[3], branch1, n2, n3);
  m[0] = n0, m[1] = n1, m[2] = n2, m[3] = n3;
}

OMBRITH_AVX2 void AcsBlockAvx2(const uint8_t* symbols, int16_t* metrics, int16_t* halfway,
                               uint32_t (*slots)[2]) {
  __m256i m[4];
  for (int r = 0; r < 4; ++r) m[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(metrics + 16 * r));
  Signs signs;
  for (int h = 0; h < 2; ++h) {
    signs.first[h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBranchSigns.first + 16 * h));
    signs.second[h] = _mm256_load_si256(reinterpret_cast<const __m256i*>(kBranchSigns.second + 16 * h));
  }
  for (int t = 0; t < 63; ++t) Step(symbols + 2 * t, signs, m, slots[t]);
  for (int r = 0; r < 4; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(halfway + 16 * r), m[r]);
  Step(symbols + 126, signs, m, slots[63]);
  for (int r = 0; r < 4; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(metrics + 16 * r), m[r]);
}

}  // namespace

AcsBlockKernel Avx2Kernel() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? AcsBlockAvx2 : nullptr;
}

}  // namespace ombrith_simd

#else

namespace ombrith_simd {
AcsBlockKernel Avx2Kernel() { return nullptr; }
}  // namespace ombrith_simd

#endif
