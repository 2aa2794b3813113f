/*
 * Multiplies the samples in place by exp(-j(phase + n * frequency)) and carries the phase into the
 * next call, so that consecutive blocks join without a jump.
 */
#include "Phasor/FrequencyShifter.h"

#include <cmath>
#include <numbers>

namespace Phasor {

void FrequencyShifter::Process(Sample* samples, size_t count) {
  constexpr size_t kLanes = 4;
  // Four rotators a sample apart, each stepping four samples at a time.
  float re[kLanes], im[kLanes];
  for (size_t l = 0; l < kLanes; ++l) {
    const double p = -(phase + frequency * double(l));
    re[l] = float(std::cos(p));
    im[l] = float(std::sin(p));
  }
  const float stepRe = float(std::cos(-frequency * kLanes)), stepIm = float(std::sin(-frequency * kLanes));
  size_t n = 0;
  for (; n + kLanes <= count; n += kLanes) {
    for (size_t l = 0; l < kLanes; ++l) {
      const float xr = samples[n + l].real(), xi = samples[n + l].imag();
      samples[n + l] = Sample(xr * re[l] - xi * im[l], xr * im[l] + xi * re[l]);
      const float r = re[l] * stepRe - im[l] * stepIm;
      im[l] = re[l] * stepIm + im[l] * stepRe;
      re[l] = r;
    }
  }
  // The rotators already stand at sample n, so lanes 0 to 2 serve the at most three samples left.
  for (size_t l = 0; n < count; ++n, ++l) samples[n] *= Sample(re[l], im[l]);
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  // Wrapping keeps the phase small, and so precise, over long streams.
  phase = std::fmod(phase + frequency * double(count), kTwoPi);
}

}  // namespace Phasor
