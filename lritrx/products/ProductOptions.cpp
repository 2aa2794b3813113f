#include "lritrx/products/ProductOptions.h"

#include <cmath>

namespace lritrx {

const std::set<std::string> kProductFlags = {"false-colour", "keep-zip"};
const std::set<std::string> kProductValues = {
    "image-timeout", "images-in-progress", "image-min-segments", "image-format", "jpeg-quality",
    "colour-table",  "emwin-filter",       "zip-limit-mb"};

const char* const kProductOptionsHelp =
    "product options (pictures, text and bulletins under DIR; see README):\n"
    "  --image-timeout S       write an incomplete image S seconds of stream time\n"
    "                          (time stamp records) after its latest segment\n"
    "                          (default 300)\n"
    "  --images-in-progress N  images gathered at once, one buffer each (default 4);\n"
    "                          the one idle longest is written when a new one begins\n"
    "  --image-min-segments N  an incomplete image is written only when N of its\n"
    "                          segments carried pixels (default 1)\n"
    "  --image-format F        png (default; lossless, 8 or 16 bits) or jpg\n"
    "  --jpeg-quality Q        1-100 (default 90)\n"
    "  --false-colour          infrared channels also in colour, and channels 2 and\n"
    "                          13 of one time combined\n"
    "  --colour-table FILE     the false-colour table (default: the bundled one)\n"
    "  --emwin-filter PATTERN  keep only EMWIN bulletins whose name matches (shell\n"
    "                          pattern, case ignored); may be given several times\n"
    "  --keep-zip              keep HRIT EMWIN archives beside their bulletins\n"
    "  --zip-limit-mb N        refuse an archive that expands beyond N MB (default 64)\n";

std::set<std::string> Joined(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> all = a;
  all.insert(b.begin(), b.end());
  return all;
}

ProductOptions ProductOptionsFrom(const CommandLine& cl, const std::string& outDir) {
  ProductOptions o;
  o.outDir = outDir;
  o.imageTimeoutSeconds = cl.Number("image-timeout", 300);
  if (!(o.imageTimeoutSeconds >= 0) || o.imageTimeoutSeconds > 1e7)
    throw UsageError("--image-timeout needs seconds from 0 to 10000000");
  o.imagesInProgress = size_t(cl.Integer("images-in-progress", 4, 1, 64));
  o.minSegments = int(cl.Integer("image-min-segments", 1, 1, 1000));
  o.imageFormat = cl.Value("image-format", "png");
  if (o.imageFormat == "jpeg") o.imageFormat = "jpg";
  if (o.imageFormat != "png" && o.imageFormat != "jpg")
    throw UsageError("--image-format must be png or jpg, not '" + o.imageFormat + "'");
  o.jpegQuality = int(cl.Integer("jpeg-quality", 90, 1, 100));
  o.falseColour = cl.Has("false-colour");
  o.colourTable = cl.Value("colour-table", "");
  o.emwinFilters = cl.Values("emwin-filter");
  o.keepZip = cl.Has("keep-zip");
  o.zipLimitBytes = uint64_t(cl.Integer("zip-limit-mb", 64, 1, 4096)) << 20;
  return o;
}

}  // namespace lritrx
