#pragma once
// Pictures to the bytes of a PNG or JPEG file, in memory, so that the
// product writer can put them on disk in one atomic step.
#include <cstdint>
#include <string>
#include <vector>

namespace lritrx {

struct PictureBuffer {
  int width = 0, height = 0;
  int channels = 1;        // 1 grey, 3 RGB
  int bitDepth = 8;        // 8, or 16 (grey only, big-endian samples)
  int significantBits = 8; // of the data: 10-bit data in 16-bit samples says 10
  const uint8_t* pixels = nullptr;
};

// Lossless: the samples as they are. False with `error` on failure.
bool EncodePng(const PictureBuffer& picture, std::vector<uint8_t>& out, std::string& error);
// 8-bit samples only (16-bit pictures are reduced by the caller).
bool EncodeJpeg(const PictureBuffer& picture, int quality, std::vector<uint8_t>& out,
                std::string& error);

}  // namespace lritrx
