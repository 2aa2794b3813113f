/*
 * Tells from a parsed file's headers whether it is text or DCS, and pairs the bytes to keep with a
 * relative path; writing them is left to the caller.
 */
#include "lritrx/products/TextProducts.h"

#include <cstdio>

#include "lritrx/products/ProductNames.h"

namespace lritrx {

bool IsTextFile(const LritFile& f) {
  return f.primary && (f.primary->fileType == 1 || f.primary->fileType == 2);
}

bool IsDcsFile(const LritFile& f) { return f.product && f.product->product == kDcsProduct; }

ProductBytes TextProduct(const LritFile& f) {
  ProductIdentity id = IdentifyProduct(f);
  const bool admin = f.product && f.product->product == kAdminProduct;
  std::string name = AnnotationStem(f, "TEXT_" + StampText(id.time)) + ".txt";
  return {std::string(admin ? "admin/" : "text/") + DateFolder(id.time) + "/" + name, f.data};
}

ProductBytes DcsProduct(const LritFile& f, const std::vector<uint8_t>& received) {
  ProductIdentity id = IdentifyProduct(f);
  std::string stamp = StampText(id.time);
  // Without a time the stamp stays as it is. Otherwise the milliseconds go in just before its last
  // character, so 7 ms puts ".007" there.
  if (id.time && stamp.size() > 1) {
    // Several DCS files a minute: the milliseconds keep them apart.
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", id.time->millisecond);
    stamp.insert(stamp.size() - 1, ms);
  }
  return {"dcs/" + DateFolder(id.time) + "/DCS_" + stamp + ".lrit", received};
}

}  // namespace lritrx
