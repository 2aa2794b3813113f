#pragma once
// The decoder state of one stream of the rate 1/2, K = 7 code (generators
// 0x6D then 0x4F, newest bit in bit 0), and the matching encoder.
//
// State n (0..63) holds the six newest data bits, newest in bit 0. Path
// metrics grow with agreement (larger is better); every stream is one
// unbroken trellis, so nothing here is ever reset.
#include <cstdint>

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
  // Walks the path memory back from state 0 at the step before slot `pi`:
  // 58 steps to let the survivors merge, then 64 bits written to proc_data.
  void traceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data);
  // Writes 16 * nbytes + 12 hard symbols (0/1); touches no decoder state.
  void encode27(uint8_t* symbols, const uint8_t* data, uint32_t nbytes, uint32_t startstate,
                uint32_t endstate);

  // The path metrics, for tests that move them near the renormalisation
  // limits.
  int32_t* PathMetrics() { return pathMetric; }

 private:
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
};
