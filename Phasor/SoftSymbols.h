#pragma once
// The decoder's input form: offset-binary bytes, 128 = no information, a
// symbol of amplitude `amplitude` at 128 +/- 32, clamped to 0..255. The
// in-phase part carries the bit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Phasor/Liquid.h"

namespace Phasor {

struct SoftSymbols {
  static constexpr float kUnit = 32.0f;

  // Appends one byte per symbol to `out`.
  static void Append(const Sample* symbols, size_t count, float amplitude, std::vector<uint8_t>& out);
  static uint8_t Quantise(float value);
};

}  // namespace Phasor
