/*
 * Converts a stream of little-endian floats, cut at any byte, into the decoder's soft symbols.
 * Convert first completes a float held from the previous call, then takes whole ones and keeps the
 * rest.
 */
#include "lritrx/input/FloatSymbols.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "lritrx/SymbolFormat.h"

namespace lritrx {
namespace {

float LittleEndianFloat(const uint8_t* p) {
  uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return std::bit_cast<float>(bits);
}

}  // namespace

uint8_t SoftFromFloat(float value) {
  // NaN must leave before the clamps, which it would pass, and the cast, which is undefined for
  // it.
  if (std::isnan(value)) return 128;
  float scaled = std::nearbyint(value * kFloatFullScale);
  if (scaled > 127.0f) scaled = 127.0f;
  // The lower limit is -127, not -128, so both signs have equal reach; infinities clip too.
  if (scaled < -127.0f) scaled = -127.0f;
  return SoftFromSigned(static_cast<signed char>(scaled));
}

void FloatSymbolReader::Convert(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
  if (held_ > 0) {
    const size_t n = std::min(length, sizeof partial_ - held_);
    std::memcpy(partial_ + held_, data, n);
    held_ += n;
    data += n;
    length -= n;
    if (held_ < sizeof partial_) return;
    out.push_back(SoftFromFloat(LittleEndianFloat(partial_)));
    held_ = 0;
  }
  for (; length >= 4; data += 4, length -= 4) out.push_back(SoftFromFloat(LittleEndianFloat(data)));
  std::memcpy(partial_, data, length);  // under four bytes
  held_ = length;
}

}  // namespace lritrx
