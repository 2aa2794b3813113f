#include "Phasor/SoftSymbols.h"

#include <cmath>

namespace Phasor {

uint8_t SoftSymbols::Quantise(float value) {
  // Written so that a NaN lands on 128 rather than in an undefined cast.
  const float v = 128.0f + kUnit * value;
  if (!(v > 0.0f)) return v <= 0.0f ? 0 : 128;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(std::lrint(v));
}

void SoftSymbols::Append(const Sample* symbols, size_t count, float amplitude, std::vector<uint8_t>& out) {
  const float scale = 1.0f / amplitude;
  const size_t base = out.size();
  out.resize(base + count);
  uint8_t* dst = out.data() + base;
  for (size_t n = 0; n < count; ++n) dst[n] = Quantise(symbols[n].real() * scale);
}

}  // namespace Phasor
