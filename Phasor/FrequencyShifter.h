#pragma once
// Moves the carrier to zero: mixes the samples down by the offset the
// carrier search and the carrier loop have found (liquid's nco_crcf).
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

class FrequencyShifter {
 public:
  FrequencyShifter();
  ~FrequencyShifter();
  FrequencyShifter(const FrequencyShifter&) = delete;
  FrequencyShifter& operator=(const FrequencyShifter&) = delete;

  // Frequency in radians per sample.
  void SetFrequency(float radiansPerSample);
  float Frequency() const;
  void Process(Sample* samples, size_t count);

 private:
  nco_crcf nco;
};

}  // namespace Phasor
