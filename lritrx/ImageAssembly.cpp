/*
 * Turns parsed LRIT image files into pictures of one byte per pixel. AssemblePictures first sorts
 * the sources into skipped ones, single images and groups of segments that share a key, then
 * builds the singles and after them the groups. Samples expands each data field to full rows, and
 * for a group these are copied onto a black canvas at the segment's start position. Singles and
 * groups hold pointers into the caller's vector, which must stay unchanged during the call.
 */
#include "lritrx/ImageAssembly.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <tuple>

namespace lritrx {
namespace {

// Rows of 8-bit samples; 1-bit pictures are spread to black and white.
std::vector<uint8_t> Samples(const LritFile& f, int columns, int lines) {
  // Starts black, so a data field that is too short leaves the rest of the picture black; surplus
  // data is ignored.
  std::vector<uint8_t> out(size_t(columns) * size_t(lines), 0);
  if (f.image->bitsPerPixel == 8) {
    std::copy_n(f.data.begin(), std::min(out.size(), f.data.size()), out.begin());
  } else {
    size_t bits = f.data.size() * 8;
    // Bits are taken from the highest down, so 0x80 gives one white pixel and seven black ones.
    // Rows are not padded to whole bytes: with 10 columns the second row starts at bit 10.
    for (size_t i = 0; i < out.size() && i < bits; ++i)
      out[i] = (f.data[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
  }
  return out;
}

// "name_03.lrit" and "name.lrit" both give "name".
std::string BaseName(const std::string& path, bool dropSegmentDigits) {
  std::string name = std::filesystem::path(path).filename().string();
  if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lrit") == 0)
    name.resize(name.size() - 5);
  if (dropSegmentDigits && name.size() > 3 && name[name.size() - 3] == '_' &&
      std::isdigit(static_cast<unsigned char>(name[name.size() - 2])) &&
      std::isdigit(static_cast<unsigned char>(name[name.size() - 1])))
    name.resize(name.size() - 3);
  if (name.empty()) name = "image";
  return name;
}

using GroupKey = std::tuple<int, int, int, int, int, int>;

// Sizes come from received headers: a picture larger than any real image
// (a full disk is 5424 x 5424) is refused rather than allocated.
constexpr size_t kMaxPixels = size_t(1) << 26;
// Exactly 2^26 pixels, such as 8192 x 8192, still pass. Sizes derive from 16-bit header fields, so
// the product cannot overflow a 64-bit size_t.
bool TooLarge(size_t width, size_t height) { return width * height > kMaxPixels; }

}  // namespace

Assembly AssemblePictures(const std::vector<ImageSource>& sources) {
  Assembly result;
  std::map<GroupKey, std::vector<const ImageSource*>> groups;
  std::vector<const ImageSource*> singles;
  for (const ImageSource& s : sources) {
    const LritFile& f = s.file;
    if (!f.primary || f.primary->fileType != 0) {
      result.skipped.push_back(s.path + ": not an image file");
    } else if (!f.image || f.image->columns == 0 || f.image->lines == 0) {
      result.skipped.push_back(s.path + ": no image structure record");
    } else if (f.image->bitsPerPixel != 8 && f.image->bitsPerPixel != 1) {
      result.skipped.push_back(s.path + ": " + std::to_string(f.image->bitsPerPixel) +
                               " bits per pixel not supported");
    } else if (TooLarge(f.image->columns, f.image->lines)) {
      result.skipped.push_back(s.path + ": picture too large");
    } else if (f.segment) {
      // -1 stands for a file without a product record; the real values are unsigned, so the two
      // cannot mix.
      int product = f.product ? f.product->product : -1;
      int sub = f.product ? f.product->subProduct : -1;
      groups[{f.segment->imageId, product, sub, f.segment->maxColumn, f.segment->maxLine,
              f.image->bitsPerPixel}]
          .push_back(&s);
    } else {
      singles.push_back(&s);
    }
  }
  // A lone segment becomes a picture of its own size, with its digits kept in the name, instead of
  // a mostly black whole image.
  for (auto& [key, members] : groups) {
    if (members.size() == 1) singles.push_back(members[0]);
  }
  for (const ImageSource* s : singles) {
    const ImageStructure& is = *s->file.image;
    Picture p{BaseName(s->path, false) + ".png", is.columns, is.lines,
              Samples(s->file, is.columns, is.lines), 1};
    result.pictures.push_back(std::move(p));
  }
  for (auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    const SegmentIdentification& first = *members[0]->file.segment;
    int width = first.maxColumn, height = first.maxLine;
    // The canvas grows to hold every segment, which keeps the copies below in bounds: with
    // maxColumn 1000, a segment starting at 800 with 400 columns makes it 1200 wide.
    for (const ImageSource* s : members) {
      width = std::max(width, s->file.segment->startColumn + int(s->file.image->columns));
      height = std::max(height, s->file.segment->startLine + int(s->file.image->lines));
    }
    // Checked again, as segments that pass one by one can still span too large an area together.
    if (TooLarge(size_t(width), size_t(height))) {
      for (const ImageSource* s : members) result.skipped.push_back(s->path + ": picture too large");
      continue;
    }
    Picture p{BaseName(members[0]->path, true) + ".png", width, height,
              std::vector<uint8_t>(size_t(width) * size_t(height), 0), members.size()};
    for (const ImageSource* s : members) {
      const ImageStructure& is = *s->file.image;
      std::vector<uint8_t> rows = Samples(s->file, is.columns, is.lines);
      // Where segments overlap, the one later in the sources overwrites the earlier.
      int x0 = s->file.segment->startColumn, y0 = s->file.segment->startLine;
      for (int y = 0; y < is.lines; ++y)
        std::copy_n(rows.begin() + ptrdiff_t(size_t(y) * is.columns), is.columns,
                    p.pixels.begin() + ptrdiff_t(size_t(y0 + y) * width + x0));
    }
    result.pictures.push_back(std::move(p));
  }
  return result;
}

}  // namespace lritrx
