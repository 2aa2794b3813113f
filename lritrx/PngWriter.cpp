/*
 * Checks a grey picture, encodes it to PNG in memory and hands the finished bytes to the atomic
 * file writer, so a failed encoding does not touch the path.
 */
#include "lritrx/PngWriter.h"

#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/products/PictureEncoding.h"

namespace lritrx {

bool WriteGreyPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& pixels, std::string& error) {
  // Extra pixels are allowed; the product is taken in size_t so that large sizes do not overflow
  // int.
  if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) {
    error = "no picture to write";
    return false;
  }
  // The picture is made in memory and reaches the disk whole.
  PictureBuffer picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = pixels.data();
  std::vector<uint8_t> encoded;
  if (!EncodePng(picture, encoded, error)) {
    error = "cannot encode " + path + ": " + error;
    return false;
  }
  return WriteFileAtomically(path, encoded.data(), encoded.size(), error);
}

}  // namespace lritrx
