#pragma once
// Moves the carrier to zero: mixes the samples down by the offset the
// carrier search and the carrier loop have found. The phase is kept in
// double and the rotator is rebuilt from it at each block; inside a block
// it steps by complex multiplication, four samples at a time.
//
// Written here rather than taken from liquid (nco_crcf_mix_block_down): at
// 2.4 Msps liquid's table oscillator cost about 10 ns a sample, this about 1.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

class FrequencyShifter {
 public:
  // Frequency in radians per sample.
  void SetFrequency(double radiansPerSample) { frequency = radiansPerSample; }
  double Frequency() const { return frequency; }
  void Process(Sample* samples, size_t count);

 private:
  double frequency = 0;
  double phase = 0;
};

}  // namespace Phasor
