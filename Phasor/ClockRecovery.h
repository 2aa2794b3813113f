#pragma once
// Symbol timing recovery straight from the SDR's samples: reads the
// matched filter at two instants per symbol (the symbol and the midpoint
// before it) and steers them with a Gardner timing error,
//   e = Re{ conj(y_mid) (y_symbol - y_previous) },
// which does not depend on the carrier phase, so it runs before the
// carrier loop. A second-order loop follows the symbol clock, sample
// clock errors of some hundred ppm included.
//
// Written here rather than taken from liquid (resamp_crcf to two samples
// per symbol, then symsync_crcf): that pair cost about 100 ns per input
// sample at 2.4 Msps; filtering only at the instants needed costs a few.
#include <cmath>
#include <cstddef>
#include <vector>

#include "Phasor/Liquid.h"
#include "Phasor/MatchedFilter.h"

namespace Phasor {

class ClockRecovery {
 public:
  // loopBandwidth: the timing loop's noise bandwidth times the symbol time.
  ClockRecovery(double samplesPerSymbol, float alpha, float loopBandwidth);

  void SetLoopBandwidth(float bandwidth);
  // Most symbols `count` samples can give.
  size_t MaxOutput(size_t count) const;
  // Reads `count` samples and writes the matched filter's output at the
  // symbol instants found; returns the number of symbols written.
  size_t Process(const Sample* in, size_t count, Sample* out);
  // The symbol period the loop follows, in samples.
  double Period() const { return nominal * (1.0 + rate); }
  const MatchedFilter& Filter() const { return filter; }
  // The plain filter path even where AVX2 is there (tests compare the two).
  void UsePortablePath() { avx2 = false; }
  bool UsesAvx2() const { return avx2; }

 private:
  // The symbol loop over the samples in `history`, up to time `end`
  // (ClockRecoveryLoop.inc), with each filter path.
  size_t RunPortable(double end, Sample* out);
  size_t RunAvx2(double end, Sample* out);
  // Samples kept from one block to the next: a window and a symbol before it.
  size_t Kept() const { return filter.Length() + size_t(std::ceil(nominal)) + 2; }

  MatchedFilter filter;
  double nominal;
  float k1 = 0, k2 = 0;
  std::vector<Sample> history;  // the last Kept() samples, then the new ones
  double next;                  // time of the next symbol, relative to history[0]
  double rate = 0;              // relative clock error the loop follows
  Sample previous{0, 0};        // output at the last symbol
  float power = 1;              // mean power of the outputs, for the error's scale
  float lastError = 0;
  bool avx2;
};

}  // namespace Phasor
