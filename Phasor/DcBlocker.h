#pragma once
// Removes the SDR's DC spike (the local oscillator leaking into the mixer):
// subtracts a running mean, which each block moves a step towards the
// block's own mean (time constant about 1/step blocks). Also the
// demodulator's input guard: samples that are not finite, or absurdly
// large, become zero so that no stage after it sees one.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

class DcBlocker {
 public:
  explicit DcBlocker(float step = 0.05f);
  // in and out may be the same.
  void Process(const Sample* in, Sample* out, size_t count);
  Sample Level() const { return mean; }

 private:
  float step;
  Sample mean{0, 0};
};

}  // namespace Phasor
