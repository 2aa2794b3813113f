/*
 * Tells which bulletins and archives the product stage deals with, by name pattern, by header
 * fields or by file ending, and names the archives that are kept.
 */
#include "lritrx/products/EmwinBulletins.h"

#include <fnmatch.h>

#include <cctype>

#include "lritrx/products/ProductNames.h"
#include "lritrx/products/TextProducts.h"

namespace lritrx {

bool BulletinFilter::Wanted(const std::string& name) const {
  if (patterns_.empty()) return true;
  // One matching pattern is enough: "taf*" accepts "TAFKS1.TXT".
  for (const std::string& p : patterns_)
    if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  return false;
}

bool IsHritEmwinFile(const LritFile& f) {
  constexpr uint8_t kZipCompression = 10;
  return f.product && f.product->product == kHritEmwinProduct &&
         f.product->compression == kZipCompression;
}

bool IsZipName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // toupper is undefined for negative values, hence the cast for bytes above 127.
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".ZIP";
}

std::string ArchiveName(const LritFile& f) {
  std::string stem = AnnotationStem(f, "EMWIN_" + StampText(IdentifyProduct(f).time));
  // "A.zip" stays as it is, while "A" becomes "A.ZIP".
  return IsZipName(stem) ? stem : stem + ".ZIP";
}

}  // namespace lritrx
