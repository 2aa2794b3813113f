#include "lritrx/PngWriter.h"

#include <png.h>

#include <csetjmp>

#include "lritrx/monitor/AtomicFile.h"

namespace lritrx {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng reports its errors by longjmp, so this part holds nothing with a
// destructor and returns a plain flag.
bool EncodeRows(std::vector<uint8_t>* out, int width, int height, const uint8_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, &Append, &NoFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(pixels + size_t(y) * size_t(width)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteGreyPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& pixels, std::string& error) {
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) {
    error = "no picture to write";
    return false;
  }
  // The picture is made in memory and reaches the disk whole.
  std::vector<uint8_t> encoded;
  if (!EncodeRows(&encoded, width, height, pixels.data())) {
    error = "cannot encode " + path;
    return false;
  }
  return WriteFileAtomically(path, encoded.data(), encoded.size(), error);
}

}  // namespace lritrx
