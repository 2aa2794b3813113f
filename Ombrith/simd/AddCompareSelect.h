#pragma once
// Vector kernels for one block of the Viterbi decoder: 64 add-compare-select
// steps on 16-bit metrics. They make the same decisions as the 32-bit steps
// of viterbi, bit for bit, as long as every metric stays within 16 bits of
// the common offset the caller subtracted; viterbi only hands them blocks
// where that holds (see viterbi::FastBlockFits).
#include <cstdint>

namespace ombrith_simd {

// symbols: 128 soft symbols (64 pairs). metrics: the 64 state metrics in
// state order, read and replaced by the metrics after the 64th step; every
// one must lie within 4096 of state 0's and state 0's must be at least 2^15
// from both ends of the 32-bit range, so that the kernel can work on
// differences from it in 16 bits. halfway: receives the metrics after the
// 63rd step. slots: 64 path-memory slots, each two decision words (bit n of
// word 0 for state n < 32, bit n - 32 of word 1 for the others), filled in
// step order.
using AcsBlockKernel = void (*)(const uint8_t* symbols, int32_t* metrics, int32_t* halfway,
                                uint32_t (*slots)[2]);

// The same, also writing each step's decisions as one 64-bit word in the
// traceback's order: bit rev6(n) for state n, rev6 reversing the six bits of
// the state number (see viterbi's fast traceback).
using ReversedAcsBlockKernel = void (*)(const uint8_t* symbols, int32_t* metrics, int32_t* halfway,
                                        uint32_t (*slots)[2], uint64_t* reversed);

// One block of a reversed kernel, for kernels that run several at once.
struct AcsBlockJob {
  const uint8_t* symbols;
  int32_t* metrics;
  int32_t* halfway;
  uint32_t (*slots)[2];  // may be null: only the reversed words are stored
  uint64_t* reversed;
};
// Up to `most` independent blocks interleaved step by step (each as the
// reversed kernel would run it alone), and the standard path-memory layout
// of `steps` (a multiple of 8) reversed decision words.
using AcsBlocksKernel = void (*)(const AcsBlockJob* jobs, int count);
using ToStandardKernel = void (*)(const uint64_t* reversed, uint32_t (*slots)[2], int steps);
struct SegmentKernels {
  AcsBlocksKernel blocks = nullptr;
  ToStandardKernel toStandard = nullptr;
  int most = 0;
};
SegmentKernels Avx512SegmentKernels();
SegmentKernels Avx2SegmentKernels();

// Null when the kernel is not built for this architecture or the CPU lacks
// the instructions.
ReversedAcsBlockKernel Avx512Kernel();
ReversedAcsBlockKernel Avx2ReversedKernel();
AcsBlockKernel Avx2Kernel();
AcsBlockKernel Sse41Kernel();
AcsBlockKernel NeonKernel();

}  // namespace ombrith_simd
