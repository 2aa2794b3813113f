#pragma once
// Brings the samples to two per symbol, the rate the clock recovery works
// at, whatever the SDR's rate (liquid's multi-stage msresamp_crcf:
// half-band stages then an arbitrary-rate polyphase filter). A ratio of one
// passes the samples through.
#include <cstddef>

#include "Phasor/Liquid.h"

namespace Phasor {

class Resampler {
 public:
  // rate: output samples per input sample.
  explicit Resampler(double rate);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Most outputs `count` inputs can give.
  size_t MaxOutput(size_t count) const;
  // Returns the number of samples written to `out`.
  size_t Process(Sample* in, size_t count, Sample* out);
  double Rate() const { return rate; }

 private:
  double rate;
  msresamp_crcf resampler = nullptr;
};

}  // namespace Phasor
