#pragma once
// The decoder state of one stream of the rate 1/2, K = 7 code (generators
// 0x6D then 0x4F, newest bit in bit 0), and the matching encoder.
//
// State n (0..63) holds the six newest data bits, newest in bit 0. Path
// metrics grow with agreement (larger is better); every stream is one
// unbroken trellis, so nothing here is ever reset.
#include <cstddef>
#include <cstdint>

#include "Ombrith/simd/AddCompareSelect.h"

class viterbi {
 public:
  // Starts in state 0 with an empty path memory; throws std::bad_alloc
  // (through new) when the state cannot be had.
  viterbi();
  ~viterbi();
  viterbi(const viterbi&) = delete;
  viterbi& operator=(const viterbi&) = delete;

  // Consumes 128 soft symbols (64 data bits). Writes 8 bytes to outData from
  // the second call on: the bits whose symbols came in the previous call.
  void decode(const uint8_t* inSymbols, uint8_t* outData);
  // `blocks` successive decode calls on blocks of 128 symbols, with the
  // same output (8 bytes a call from the second call after construction
  // on, written one after the other) and the same state after the last;
  // returns the bytes written. Long runs are decoded as two segments side by
  // side where the CPU has a kernel for that (see DecodeSegments).
  size_t DecodeBlocks(const uint8_t* inSymbols, size_t blocks, uint8_t* outData);
  // Second segments taken over and decoded again, since construction (for
  // tests that must see both happen).
  size_t SegmentsTakenOver() const { return segmentsTakenOver; }
  size_t SegmentsRedone() const { return segmentsRedone; }
  // Walks the path memory back from state 0 at the step before slot `pi`:
  // 58 steps to let the survivors merge, then 64 bits written to proc_data.
  void traceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data);
  // Writes 16 * nbytes + 12 hard symbols (0/1); touches no decoder state.
  void encode27(uint8_t* symbols, const uint8_t* data, uint32_t nbytes, uint32_t startstate,
                uint32_t endstate);

  // How decode runs a block. Every path gives the same bytes and leaves the
  // same state; the vector paths need the CPU's support. The default is the
  // fastest this CPU has; UsePath refuses (false, nothing changed) a path
  // that it lacks.
  enum class DecodePath { Scalar, Sse41, Avx2, Avx512, Neon };
  bool UsePath(DecodePath path);
  DecodePath ActivePath() const { return activePath; }
  static const char* PathName(DecodePath path);
  // Whether the next block will run on a vector path: one is chosen and the
  // metrics allow it (the first block after construction never does).
  bool NextBlockIsVectorised() const {
    return (fastKernel != nullptr || reversedKernel != nullptr) && FastBlockFits();
  }

  // The path metrics, for tests that move them near the renormalisation
  // limits.
  int32_t* PathMetrics() { return pathMetric; }
  // True when every field that carries from one call to the next is equal.
  bool SameStateAs(const viterbi& other) const;

 private:
  // The block as the scalar steps below run it: the reference for every
  // faster path and the fallback where none applies.
  void DecodeScalar(const uint8_t* inSymbols, uint8_t* outData);
  // The same block through a vector kernel on 16-bit metrics.
  void DecodeFast(const uint8_t* inSymbols, uint8_t* outData);
  // The rest of DecodeFast once a reversed kernel has run the block; the
  // same without the traceback.
  void AfterReversedBlock(const uint8_t* inSymbols, uint8_t* outData);
  void FinishReversedBlock(const uint8_t* inSymbols);
  // Traces back the first segment's blocks whose walk back was put off.
  void TraceDeferred();
  size_t DecodeSegments(const uint8_t* inSymbols, size_t blocks, size_t segments, uint8_t* outData);
  // The working fields as the scalar steps leave them after the block.
  void FinishFastBlock(const uint8_t* inSymbols);
  // Whether the 16-bit kernel makes exactly the decisions of the 32-bit
  // steps on the next block (every metric from 4096 below state 0's to
  // 4095 above), and no
  // renormalisation falls within it.
  bool FastBlockFits() const;
  void Renormalise();
  // One add-compare-select step over the pair in symbolPair.
  void Step(const int32_t* __restrict oldMetric, int32_t* __restrict newMetric, uint32_t* slot);
  template <int i>
  void Butterfly(const int32_t* __restrict oldMetric, int32_t* __restrict newMetric, uint32_t& decisions,
                 int32_t sameMetric, int32_t flippedMetric);

  int32_t loopIndex;
  int32_t pathMetric[64];
  int32_t nextPathMetric[64];
  uint32_t paths[128][2];
  uint32_t decisionWord;
  int32_t branchMetric[4];
  uint32_t pi;
  int32_t firstBlock;
  uint8_t symbolPair[2];
  int32_t metricTable[2][256];
  ombrith_simd::AcsBlockKernel fastKernel;
  // Kernels that also store the decisions in the traceback's order, and
  // which half of the path memory holds them there as well.
  ombrith_simd::ReversedAcsBlockKernel reversedKernel;
  bool reversedHalf[2];
  DecodePath activePath;
  uint64_t reversedPaths[128];

 public:
  // Bulk decoding: blocks per pass of two segments, and the blocks the
  // second segment starts early to find the metrics the first ends with.
  static constexpr size_t kSegmentPassBlocks = 128;
  static constexpr size_t kWarmUpBlocks = 4;
  static constexpr size_t kSegmentMinimumBlocks = 24;
  static constexpr size_t kMostSegments = 3;

 private:
  ombrith_simd::SegmentKernels segmentKernels;
  // Each later segment's own decisions (one block of the segment before in
  // front), its metrics and those after its last warm-up block; left unset
  // until used.
  struct Segment {
    uint64_t words[(kSegmentPassBlocks / 2 + 1) * 64];
    uint64_t warmUpWords[64];
    int32_t metric[64], halfway[64], boundary[64];
    int64_t lowestStart, highestStart;  // state 0's metric at its own blocks
    size_t first, end;                  // its first warm-up block, the block after its last
    bool alive;
  };
  Segment segments[kMostSegments - 1];
  // The first segment's decisions in the traceback's order while their walk
  // back waits (the block before the run first), and where its bytes go.
  static constexpr size_t kFirstWordBlocks = kSegmentPassBlocks / 2 + 4;
  uint64_t firstWords[kFirstWordBlocks * 64];
  struct {
    size_t blocks = 0;
    uint8_t* out = nullptr;
  } deferred;
  size_t segmentsTakenOver = 0, segmentsRedone = 0;
};
