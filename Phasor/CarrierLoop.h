#pragma once
// Carrier tracking on the symbols: a decision-directed Costas loop (second
// order, phase and frequency) for BPSK, helped by a frequency-locked loop
// on the squared symbols while it pulls in. Expects symbols of about unit
// mean power (the AGC before it). The phase turns by a complex rotator
// stepped per symbol (no sine or cosine per symbol).
//
// Written here rather than taken from liquid: liquid's loop objects run per
// sample before the matched filter; at one step per symbol after the clock
// recovery the loop is cheaper and sees the matched filter's full SNR.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

struct CarrierLoopSettings {
  float phaseBandwidth = 0.005f;   // loop noise bandwidth x symbol time
  float frequencyGain = 2e-3f;     // FLL step per symbol (0: off)
  float maxFrequency = 0.06f;      // radians per symbol the loop may reach
};

class CarrierLoop {
 public:
  explicit CarrierLoop(const CarrierLoopSettings& settings = {});

  void SetBandwidth(float phaseBandwidth, float frequencyGain);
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
  Sample previousSquare{0, 0};
};

}  // namespace Phasor
