#pragma once
// Removes the SDR's DC spike (the local oscillator leaking into the mixer)
// with a one-pole high-pass. Also the demodulator's input guard: samples
// that are not finite, or absurdly large, become zero so that no stage
// after it sees one.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

class DcBlocker {
 public:
  // `bandwidth` is the pole's step in 1/samples (time constant 1/bandwidth).
  explicit DcBlocker(float bandwidth = 1e-4f);
  void Process(const Sample* in, Sample* out, size_t count);
  Sample Level() const { return Sample(float(meanI), float(meanQ)); }

 private:
  float bandwidth;
  double meanI = 0, meanQ = 0;
};

}  // namespace Phasor
