// The product stage's readers on any bytes as a received file: header
// records, naming, segment gathering and ZIP extraction. Nothing is written;
// every name must stay one relative path below the output folder.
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

void CheckRelative(const std::string& path) {
  if (path.empty() || path[0] == '/') std::abort();
  size_t at = 0;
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
    ImageGatherer gatherer(GatherLimits{300000, 2, 1});
    std::vector<GatheredImage> done;
    std::vector<std::string> notes;
    gatherer.Add(f, id, 0, done, notes);
    gatherer.Flush(done, notes);
    for (const GatheredImage& g : done)
      if (g.pixels.size() != size_t(g.width) * size_t(g.height) * size_t(g.bytesPerSample)) std::abort();
  }
  return 0;
}
