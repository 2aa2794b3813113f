#pragma once
// Symbol timing recovery at two samples per symbol: liquid's polyphase
// symbol synchroniser (symsync_crcf) with the matched filter as its bank.
// Its timing error comes from the matched and the derivative-matched
// filters and does not depend on the carrier phase, so it runs before the
// carrier loop. One output per symbol.
#include <cstddef>

#include "Phasor/Liquid.h"
#include "Phasor/MatchedFilter.h"

namespace Phasor {

class ClockRecovery {
 public:
  ClockRecovery(const MatchedFilter& filter, float loopBandwidth);
  ~ClockRecovery();
  ClockRecovery(const ClockRecovery&) = delete;
  ClockRecovery& operator=(const ClockRecovery&) = delete;

  void SetLoopBandwidth(float bandwidth);
  // Most symbols `count` samples can give.
  static size_t MaxOutput(size_t count) { return count + 8; }
  // Returns the number of symbols written to `out`.
  size_t Process(Sample* in, size_t count, Sample* out);

 private:
  symsync_crcf sync;
};

}  // namespace Phasor
