// The product stage's readers on any bytes as a received file: header
// records, naming, segment gathering and ZIP extraction. Nothing is written;
// every name must stay one relative path below the output folder.
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"
#include "lritrx/products/EmwinBulletins.h"
#include "lritrx/products/ImagePixels.h"
#include "lritrx/products/ImageGatherer.h"
#include "lritrx/products/ProductNames.h"
#include "lritrx/products/TextProducts.h"
#include "lritrx/products/ZipExtraction.h"

namespace {

// Cuts the path at each slash and aborts on an empty part, "." or "..", so neither a doubled slash
// nor a climb out of the output folder gets through.
void CheckRelative(const std::string& path) {
  if (path.empty() || path[0] == '/') std::abort();
  size_t at = 0;
  // The test is <= so that a trailing slash is caught: for "a/b/" the position reaches 4, the
  // length, and the last part is empty. For "a/b" it reaches 4 against a length of 3 and the loop
  // ends.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") std::abort();
    at = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lritrx;
  ZipContents raw = ReadZipArchive(data, size, 1 << 20);
  for (const ZipMember& m : raw.members)
    if (!IsSafeMemberName(m.name)) std::abort();

  std::vector<uint8_t> bytes(data, data + size);
  ParseResult parsed = ParseLritFile(bytes);
  if (!parsed.file) return 0;
  LritFile& f = *parsed.file;
  ProductIdentity id = IdentifyProduct(f);
  CheckRelative(ImagePath(id, ChannelName(id), true, "png"));
  CheckRelative(TextProduct(f).path);
  CheckRelative(DcsProduct(f, bytes).path);
  CheckRelative("emwin/" + ArchiveName(f));
  if (IsHritEmwinFile(f)) ReadZipArchive(f.data.data(), f.data.size(), 1 << 20);
  std::string why;
  if (f.primary && f.primary->fileType == 0 && UsablePixels(f, why)) {
    // The PNG made on the way for pictures small enough to encode quickly:
    // it must decode to the picture's 8-bit samples.
    size_t width = f.image->columns, height = f.image->lines;
    // One segment covers only part of its picture, so the size is the larger of the announced one
    // and what this segment reaches: start column 100 with 50 columns and a maximum of 120 gives
    // 150.
    if (f.segment && f.segment->maxSegment > 1) {
      width = std::max<size_t>(f.segment->maxColumn, size_t(f.segment->startColumn) + width);
      height = std::max<size_t>(f.segment->maxLine, size_t(f.segment->startLine) + height);
    }
    const bool small = width * height <= (size_t(1) << 16);
    ImageGatherer gatherer(GatherLimits{300000, 2, 1, small});
    std::vector<GatheredImage> done;
    std::vector<std::string> notes;
    gatherer.Add(f, id, 0, done, notes);
    // The file may be just one segment of several, so pictures are collected from the flush as
    // well as from Add.
    gatherer.Flush(done, notes);
    for (const GatheredImage& g : done) {
      if (g.pixels.size() != size_t(g.width) * size_t(g.height) * size_t(g.bytesPerSample)) std::abort();
      if (!small || g.bytesPerSample != 1) continue;
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, g.png.data(), g.png.size())) std::abort();
      // Set after the header is read, which fills in the file's own format, and before
      // PNG_IMAGE_SIZE, which depends on it. One byte per pixel and a row stride of 0 leave no
      // padding, so the buffers compare directly.
      image.format = PNG_FORMAT_GRAY;
      std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr) || decoded != g.pixels)
        std::abort();
    }
  }
  return 0;
}
