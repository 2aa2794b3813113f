#include "Ombrith/simd/AddCompareSelect.h"

#if defined(__aarch64__)
#include <arm_neon.h>

#include "Ombrith/simd/BranchSigns.h"

namespace ombrith_simd {
namespace {

// The layout of the SSE4.1 kernel: the 64 metrics in eight registers of 8
// lanes in state order, as differences from state 0's metric at the start of
// the block. Register j and j + 4 hold states 32 apart lane by lane: the two
// inputs of 8 butterflies, whose 16 new states zip back into state order.

struct Signs {
  int16x8_t first[4], second[4];
};

// Bit 2 * lane for the even new state of a lane, the next bit for the odd.
inline uint32_t Butterflies(int16x8_t low, int16x8_t high, int16x8_t branch, int16x8_t& first,
                            int16x8_t& second) {
  static constexpr uint16_t kEvenBits[8] = {1, 4, 16, 64, 256, 1024, 4096, 16384};
  static constexpr uint16_t kOddBits[8] = {2, 8, 32, 128, 512, 2048, 8192, 32768};
  const int16x8_t even0 = vaddq_s16(low, branch), even1 = vsubq_s16(high, branch);
  const int16x8_t odd0 = vsubq_s16(low, branch), odd1 = vaddq_s16(high, branch);
  const int16x8_t even = vmaxq_s16(even0, even1), odd = vmaxq_s16(odd0, odd1);
  // Strictly greater: a tie keeps the lower predecessor.
  const uint16x8_t taken = vorrq_u16(vandq_u16(vcgtq_s16(even1, even0), vld1q_u16(kEvenBits)),
                                     vandq_u16(vcgtq_s16(odd1, odd0), vld1q_u16(kOddBits)));
  first = vzip1q_s16(even, odd);
  second = vzip2q_s16(even, odd);
  return vaddvq_u16(taken);
}

inline void Step(const uint8_t* pair, const Signs& signs, int16x8_t (&m)[8], uint32_t* slot) {
  const int16_t x = static_cast<int16_t>(pair[0] - 128), y = static_cast<int16_t>(pair[1] - 128);
  int16x8_t n[8];
  uint32_t words[4];
  for (int j = 0; j < 4; ++j) {
    const int16x8_t branch = vmlaq_n_s16(vmulq_n_s16(signs.first[j], x), signs.second[j], y);
    words[j] = Butterflies(m[j], m[j + 4], branch, n[2 * j], n[2 * j + 1]);
  }
  slot[0] = words[0] | (words[1] << 16);
  slot[1] = words[2] | (words[3] << 16);
  for (int r = 0; r < 8; ++r) m[r] = n[r];
}

Signs MakeSigns() {
  Signs signs;
  for (int j = 0; j < 4; ++j) {
    signs.first[j] = vld1q_s16(kBranchSigns.first + 8 * j);
    signs.second[j] = vld1q_s16(kBranchSigns.second + 8 * j);
  }
  return signs;
}

inline void Widen(const int16x8_t (&m)[8], int32x4_t base, int32_t* metrics) {
  for (int r = 0; r < 8; ++r) {
    vst1q_s32(metrics + 8 * r, vaddq_s32(vmovl_s16(vget_low_s16(m[r])), base));
    vst1q_s32(metrics + 8 * r + 4, vaddq_s32(vmovl_high_s16(m[r]), base));
  }
}

void AcsBlockNeon(const uint8_t* symbols, int32_t* metrics, int32_t* halfway, uint32_t (*slots)[2]) {
  const int32x4_t base = vdupq_n_s32(metrics[0]);
  int16x8_t m[8];
  for (int r = 0; r < 8; ++r) {
    const int32x4_t a = vsubq_s32(vld1q_s32(metrics + 8 * r), base);
    const int32x4_t b = vsubq_s32(vld1q_s32(metrics + 8 * r + 4), base);
    m[r] = vcombine_s16(vmovn_s32(a), vmovn_s32(b));
  }
  const Signs signs = MakeSigns();
  for (int t = 0; t < 63; ++t) Step(symbols + 2 * t, signs, m, slots[t]);
  Widen(m, base, halfway);
  Step(symbols + 126, signs, m, slots[63]);
  Widen(m, base, metrics);
}

}  // namespace

// Advanced SIMD is part of every AArch64 CPU.
AcsBlockKernel NeonKernel() { return AcsBlockNeon; }

}  // namespace ombrith_simd

#else

namespace ombrith_simd {
AcsBlockKernel NeonKernel() { return nullptr; }
}  // namespace ombrith_simd

#endif
