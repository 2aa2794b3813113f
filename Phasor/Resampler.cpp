/*
 * Runs samples through liquid's resampler, or copies them unchanged when the rate is within 1e-9
 * of 1 and no resampler was created.
 */
#include "Phasor/Resampler.h"

#include <algorithm>
#include <cmath>

namespace Phasor {

namespace {
constexpr float kStopBandDb = 60.0f;
}

Resampler::Resampler(double rate_) : rate(rate_) {
  if (std::fabs(rate - 1.0) > 1e-9) resampler = msresamp_crcf_create(static_cast<float>(rate), kStopBandDb);
}

Resampler::~Resampler() {
  if (resampler) msresamp_crcf_destroy(resampler);
}

size_t Resampler::MaxOutput(size_t count) const {
  // Rates below 1 count as 1: 1000 samples at rate 0.5 give a bound of 2002.
  return static_cast<size_t>(std::ceil(2.0 + 2.0 * std::max(rate, 1.0) * double(count)));
}

size_t Resampler::Process(Sample* in, size_t count, Sample* out) {
  if (!resampler) {
    std::copy(in, in + count, out);
    return count;
  }
  unsigned written = 0;
  if (count > 0) msresamp_crcf_execute(resampler, in, static_cast<unsigned>(count), out, &written);
  return written;
}

}  // namespace Phasor
