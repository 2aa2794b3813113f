// The clock recovery's symbol loop with the matched filter in 256-bit
// vectors, for processors with AVX2 (chosen at run time). The sums are kept
// in the order of MatchedFilter::ApplyReference, and without fused
// multiply-add, so the output is the same to the bit as the plain path's.
#include <algorithm>
#include <cstdint>

#include "Phasor/ClockRecovery.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace Phasor {

namespace {

__attribute__((target("avx2"), always_inline)) inline Sample ApplyAvx2(const float* x, const float* t,
                                                                      unsigned floats) {
  __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
  for (unsigned k = 0; k < floats; k += 16) {
    a0 = _mm256_add_ps(a0, _mm256_mul_ps(_mm256_loadu_ps(x + k), _mm256_loadu_ps(t + k)));
    a1 = _mm256_add_ps(a1, _mm256_mul_ps(_mm256_loadu_ps(x + k + 8), _mm256_loadu_ps(t + k + 8)));
  }
  // Lane l of the result: (sum l + sum 4+l) + (sum 8+l + sum 12+l).
  const __m128 s = _mm_add_ps(_mm_add_ps(_mm256_castps256_ps128(a0), _mm256_extractf128_ps(a0, 1)),
                              _mm_add_ps(_mm256_castps256_ps128(a1), _mm256_extractf128_ps(a1, 1)));
  alignas(16) float lane[4];
  _mm_store_ps(lane, s);
  return {lane[0] + lane[2], lane[1] + lane[3]};
}

}  // namespace

__attribute__((target("avx2"))) size_t ClockRecovery::RunAvx2(double end, Sample* out)
#define PHASOR_APPLY(window, phase) \
  ApplyAvx2(reinterpret_cast<const float*>(window), filter.PhaseTaps(phase), 2 * filter.Length())
#include "Phasor/ClockRecoveryLoop.inc"
#undef PHASOR_APPLY

}  // namespace Phasor

#else  // no AVX2 on this architecture: the plain path only

namespace Phasor {

size_t ClockRecovery::RunAvx2(double end, Sample* out) { return RunPortable(end, out); }

}  // namespace Phasor

#endif
