/*
 * Describes the product stage's command-line options and turns a parsed command line into
 * ProductOptions. ProductOptionRows supplies the help rows and ProductOptionsFrom reads the same
 * names, checks their ranges and throws UsageError for unusable values. The two share no table, so
 * a name or default changed in one has to be changed in the other.
 */
#include "lritrx/products/ProductOptions.h"

#include <cmath>

namespace lritrx {

std::vector<OptionRow> ProductOptionRows(bool switchable) {
  std::vector<OptionRow> rows = {
      {"image-timeout", 0, "S", "write an incomplete image S seconds of stream time (time\n"
                                "stamp records) after its latest segment (default 300)"},
      {"images-in-progress", 0, "N", "images gathered at once, one buffer each (default 4);\nthe "
                                     "one idle longest is written when a new one begins"},
      {"image-min-segments", 0, "N", "an incomplete image is written only when N of its\n"
                                     "segments carried pixels (default 1)"},
      {"image-format", 0, "F", "png (default; lossless, 8 or 16 bits) or jpg"},
      {"jpeg-quality", 0, "Q", "1-100 (default 90)"},
      {"false-colour", 0, nullptr, "infrared channels also in colour, and channels 2 and 13\nof "
                                   "one time combined"},
      {"colour-table", 0, "FILE", "the false-colour table (default: the bundled one)"},
      {"emwin-filter", 0, "PATTERN", "keep only EMWIN bulletins whose name matches (shell\n"
                                     "pattern, case ignored); may be given several times"},
      {"keep-zip", 0, nullptr, "keep HRIT EMWIN archives beside their bulletins"},
      {"zip-limit-mb", 0, "N", "refuse an archive that expands beyond N MB (default 64)"},
  };
  // ProductOptionsFrom does not read this switch; ReceiveProductStage tests it before reading the
  // others.
  if (switchable)
    rows.push_back({"no-products", 0, nullptr, "only the received files: no pictures, text or\n"
                                                "bulletins (see README)"});
  return rows;
}

ProductOptions ProductOptionsFrom(const CommandLine& cl, const std::string& outDir) {
  ProductOptions o;
  o.outDir = outDir;
  o.imageTimeoutSeconds = cl.Number("image-timeout", 300);
  // Written as a negated comparison so that NaN is refused too. The upper limit keeps the later
  // conversion to milliseconds, at most 10000000000, well within 64 bits.
  if (!(o.imageTimeoutSeconds >= 0) || o.imageTimeoutSeconds > 1e7)
    throw UsageError("--image-timeout needs seconds from 0 to 10000000");
  o.imagesInProgress = size_t(cl.Integer("images-in-progress", 4, 1, 64));
  o.minSegments = int(cl.Integer("image-min-segments", 1, 1, 1000));
  o.imageFormat = cl.Value("image-format", "png");
  // One spelling from here on: ProductStage compares with "jpg" and uses the word as file
  // extension.
  if (o.imageFormat == "jpeg") o.imageFormat = "jpg";
  if (o.imageFormat != "png" && o.imageFormat != "jpg")
    throw UsageError("--image-format must be png or jpg, not '" + o.imageFormat + "'");
  o.jpegQuality = int(cl.Integer("jpeg-quality", 90, 1, 100));
  o.falseColour = cl.Has("false-colour");
  o.colourTable = cl.Value("colour-table", "");
  o.emwinFilters = cl.Values("emwin-filter");
  o.keepZip = cl.Has("keep-zip");
  // Widened before the shift because 4096 MB is 4294967296 bytes, one more than 32 bits hold. The
  // default of 64 gives 67108864.
  o.zipLimitBytes = uint64_t(cl.Integer("zip-limit-mb", 64, 1, 4096)) << 20;
  return o;
}

}  // namespace lritrx
