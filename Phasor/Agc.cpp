/*
 * Normalises symbols in place, one by one, with a power estimate carried from call to call.
 */
#include "Phasor/Agc.h"

#include <algorithm>
#include <cmath>

namespace Phasor {

Agc::Agc(float step_) : step(step_) {}

void Agc::Process(Sample* symbols, size_t count) {
  float p = power, g = gain;
  for (size_t n = 0; n < count; ++n) {
    const Sample x = symbols[n];
    p += step * (std::norm(x) - p);
    // The floor keeps silence from dividing by zero.
    g = 1.0f / std::sqrt(std::max(p, 1e-30f));
    symbols[n] = x * g;
  }
  power = p;
  gain = g;
}

}  // namespace Phasor
