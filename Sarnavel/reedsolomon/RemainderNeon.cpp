// The remainder pass on Advanced SIMD (every AArch64 CPU has it): the
// SSE4.1 kernel's layout, two 16-byte registers per codeword with the
// coefficients highest first, so the feedback byte is lane 0 and a step
// shifts towards it.
#include <cstdint>

#include "Sarnavel/reedsolomon/RemainderKernels.h"

#if defined(__aarch64__)
#include <arm_neon.h>

namespace rsfast {

bool CpuHasNeon() { return true; }

bool RemaindersNeon(const RemainderTables& tables, const uint8_t* r, int symbols,
                    uint8_t remainders[kInterleave][kParity]) {
  // `top` holds coefficients 31..16, `low` 15..0.
  uint8x16_t top[kInterleave], low[kInterleave];
  const uint8x16_t zero = vdupq_n_u8(0);
  for (int i = 0; i < kInterleave; ++i) top[i] = low[i] = zero;
  for (int j = 0; j < symbols; ++j, r += kInterleave) {
    for (int i = 0; i < kInterleave; ++i) {
      const unsigned feedback = vgetq_lane_u8(top[i], 0) ^ r[i];
      const uint8_t* t = tables.highFirst[feedback];
      top[i] = veorq_u8(vextq_u8(top[i], low[i], 1), vld1q_u8(t));
      low[i] = veorq_u8(vextq_u8(low[i], zero, 1), vld1q_u8(t + 16));
    }
  }
  uint8x16_t any = zero;
  for (int i = 0; i < kInterleave; ++i) {
    uint8_t held[kParity];
    vst1q_u8(held, top[i]);
    vst1q_u8(held + 16, low[i]);
    for (int k = 0; k < kParity; ++k) remainders[i][k] = held[kParity - 1 - k];
    any = vorrq_u8(any, vorrq_u8(top[i], low[i]));
  }
  return vmaxvq_u8(any) == 0;
}

}  // namespace rsfast

#else

namespace rsfast {

bool CpuHasNeon() { return false; }
bool RemaindersNeon(const RemainderTables& tables, const uint8_t* r, int symbols,
                    uint8_t remainders[kInterleave][kParity]) {
  return RemaindersPortable(tables, r, symbols, remainders);
}

}  // namespace rsfast

#endif
