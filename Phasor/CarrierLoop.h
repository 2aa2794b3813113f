#pragma once
// Carrier tracking on the symbols: a decision-directed Costas loop for
// BPSK, second order (it follows phase and frequency). Expects symbols of
// about unit mean power (the AGC before it) and a carrier the coarse search
// has brought within the loop's pull-in (some hundred Hz). The phase turns
// by a complex rotator stepped per symbol (no sine or cosine per symbol).
//
// No frequency-locked loop beside it: one on the squared symbols, tried,
// kept the loop from locking at Es/N0 0 dB (its noise moved the frequency
// by kHz) and brought nothing the search did not already give.
//
// Written here rather than taken from liquid: liquid's loop objects run per
// sample before the matched filter; at one step per symbol after the clock
// recovery the loop is cheaper and sees the matched filter's full SNR.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

struct CarrierLoopSettings {
  float phaseBandwidth = 0.005f;   // loop noise bandwidth x symbol time
  float maxFrequency = 0.06f;      // radians per symbol the loop may reach
};

class CarrierLoop {
 public:
  explicit CarrierLoop(const CarrierLoopSettings& settings = {});

  void SetBandwidth(float phaseBandwidth);
  // Rotates `count` symbols in place by the tracked phase.
  void Process(Sample* symbols, size_t count);

  // Radians per symbol the loop currently adds to the carrier.
  float Frequency() const { return frequency; }
  // Hands `radiansPerSymbol` of the tracked frequency to a mixer upstream.
  void TakeFrequency(float radiansPerSymbol) { frequency -= radiansPerSymbol; }
  void Reset();

 private:
  CarrierLoopSettings settings;
  float k1 = 0, k2 = 0;
  Sample rotator{1, 0};  // exp(-j phase)
  float frequency = 0;
  float lastError = 0;
};

}  // namespace Phasor
