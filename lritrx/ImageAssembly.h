#pragma once
// Pictures from LRIT image files (file type 0): the data field read by the
// image structure record. Segments of one image (same image identifier,
// product and size in record 128) given together are placed at their start
// lines and columns in the whole image; missing segments stay black.
#include <cstdint>
#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"

namespace lritrx {

struct ImageSource {
  std::string path;
  LritFile file;
};

struct Picture {
  std::string name;  // file name for the PNG, from the source file names
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  size_t segments = 0;  // files that went into it
};

struct Assembly {
  std::vector<Picture> pictures;
  std::vector<std::string> skipped;  // "path: reason"
};

Assembly AssemblePictures(const std::vector<ImageSource>& sources);

}  // namespace lritrx
