#pragma once
// Holds the signal at unit mean power whatever the SDR's gain and the
// path's losses (liquid's agc_crcf), so that the loops after it see the
// same loop gain at any level.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

class Agc {
 public:
  // bandwidth: the loop's bandwidth-time product, per sample.
  explicit Agc(float bandwidth);
  ~Agc();
  Agc(const Agc&) = delete;
  Agc& operator=(const Agc&) = delete;

  void Process(Sample* samples, size_t count);
  float Gain() const;

 private:
  agc_crcf agc;
};

}  // namespace Phasor
