#include "Phasor/SoftSymbols.h"

#include <cmath>

namespace Phasor {

uint8_t SoftSymbols::Quantise(float value) {
  // Comparisons that compile to maxss/minss, not branches (the data would
  // decide them); a NaN (unequal to itself) becomes 128, so no cast sees one.
  float v = 128.0f + kUnit * value;
  v = v == v ? v : 128.0f;
  v = v > 0.0f ? v : 0.0f;
  v = v < 255.0f ? v : 255.0f;
  return static_cast<uint8_t>(static_cast<int>(v + 0.5f));
}

void SoftSymbols::Append(const Sample* symbols, size_t count, float amplitude, std::vector<uint8_t>& out) {
  const float scale = 1.0f / amplitude;
  const size_t base = out.size();
  out.resize(base + count);
  uint8_t* dst = out.data() + base;
  for (size_t n = 0; n < count; ++n) dst[n] = Quantise(symbols[n].real() * scale);
}

}  // namespace Phasor
