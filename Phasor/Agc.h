#pragma once
// Holds the symbols at unit mean power whatever the SDR's gain and the
// path's losses, so that the carrier loop and the lock detector after it
// see the same gains at any level: a running mean of the power (time
// constant 1/step symbols) and its inverse square root as the gain.
//
// Written here rather than taken from liquid (agc_crcf): liquid's AGC takes
// a logarithm and an exponential per sample, about 30 ns; on the symbols
// after the matched filter a multiply-add and a square root do.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

class Agc {
 public:
  explicit Agc(float step = 1.0f / 256.0f);
  void Process(Sample* symbols, size_t count);
  float Gain() const { return gain; }
  void Reset() { power = 1, gain = 1; }

 private:
  float step;
  float power = 1;
  float gain = 1;
};

}  // namespace Phasor
