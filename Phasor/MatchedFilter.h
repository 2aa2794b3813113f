#pragma once
// The receive filter matched to the transmitter's root-raised-cosine pulse
// (liquid's RRC design), as a polyphase bank: `phases` interleaved filters,
// each for one fraction of a sample, which the clock recovery steps through
// to sample the symbols at their peaks.
#include <cstddef>
#include <vector>

namespace Phasor {

struct MatchedFilter {
  unsigned samplesPerSymbol = 2;
  unsigned delaySymbols = 5;  // half the filter's span
  float alpha = 0.3f;
  unsigned phases = 32;

  // Taps at samplesPerSymbol * phases per symbol, 2 * k * phases * delay + 1
  // of them, scaled so that each phase has unit energy gain on a symbol
  // (a clean +/-1 symbol peaks near +/-1 at the bank's output).
  std::vector<float> Taps() const;
};

}  // namespace Phasor
