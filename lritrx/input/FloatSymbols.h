#pragma once
// soft-f32 input: one little-endian IEEE float per symbol, as GNU Radio
// flowgraphs write them; the sign is the bit (positive: one). A float is
// scaled to the signed byte of soft-i8 by kFloatFullScale: +-1.0, the
// amplitude a flowgraph's AGC and clock recovery aim at, becomes +-127, the
// surest one and zero; larger values clip there, and NaN carries no
// information. The signed byte then maps to the decoder's offset-binary
// form as soft-i8 does.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lritrx {

constexpr float kFloatFullScale = 127.0f;

// The decoder's soft symbol (0 surest zero, 128 no information, 255 surest one).
uint8_t SoftFromFloat(float value);

class FloatSymbolReader {
 public:
  // Appends one soft symbol per complete float of `data` (with what was
  // held from before) to `out`; keeps the bytes of a partial float.
  void Convert(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
  size_t heldBytes() const { return held_; }

 private:
  uint8_t partial_[4] = {};
  size_t held_ = 0;
};

}  // namespace lritrx
