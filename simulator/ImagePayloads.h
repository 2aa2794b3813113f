#pragma once
// Image data fields as some services send them: a whole JPEG or GIF file in
// place of raw pixels. 8-bit grey images only.
#include <cstdint>
#include <vector>

namespace sim {

// A baseline JPEG of the pixels (one byte each, row by row).
std::vector<uint8_t> EncodeJpeg(int width, int height, const std::vector<uint8_t>& pixels,
                                int quality = 90);
// A GIF87a/89a of the pixels with a 256-level grey palette; interlaced, its
// rows go in the format's four passes.
std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<uint8_t>& pixels,
                               bool interlaced = false);

}  // namespace sim
