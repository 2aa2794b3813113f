#pragma once
// Image data fields sent as whole JPEG or GIF files, decoded to 8-bit grey
// rows. Received data: every failure is an error text, never a crash.
#include <cstdint>
#include <string>
#include <vector>

namespace lritrx {

struct GreyImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row by row, one byte each
};

// Colour pictures are turned to grey. False with `error` set when the bytes
// are no picture of that kind, or one larger than any real image.
bool DecodeJpeg(const std::vector<uint8_t>& bytes, GreyImage& out, std::string& error);
bool DecodeGif(const std::vector<uint8_t>& bytes, GreyImage& out, std::string& error);

bool LooksLikeJpeg(const std::vector<uint8_t>& bytes);
bool LooksLikeGif(const std::vector<uint8_t>& bytes);

}  // namespace lritrx
