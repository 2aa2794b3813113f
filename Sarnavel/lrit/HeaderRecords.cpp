#include "Sarnavel/lrit/HeaderRecords.h"

#include <cstring>

#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr int kPrefixBytes = 3;
constexpr int64_t kLongestTextRecord = 5000;  // bytes after the prefix
// The stem of a name from the annotation keeps "_99.lrit" and the NUL
// within lritFileName.
constexpr size_t kLongestStem = sizeof(CGoesProcessor::lritFileName) - sizeof("_99.lrit");
constexpr size_t kDroppedSuffix = 5;

// Record types with fields of their own; all others are passed over.
enum : int {
  kPrimary = 0,
  kImageStructure = 1,
  kNavigation = 2,
  kImageDataFunction = 3,
  kAnnotation = 4,
  kTimeStamp = 5,
  kAncillaryText = 6,
  kSegment = 128,
  kProduct = 129,
  kUninterpreted130 = 130,
  kRice = 131,
  kUninterpreted132 = 132,
};

bool IsTextRecord(int type) {
  return type == kImageDataFunction || type == kAnnotation || type == kAncillaryText ||
         type == kUninterpreted130 || type == kUninterpreted132;
}

void Skip(CGoesProcessor& p, int64_t bytes) { p.parsePtr += bytes; }

// The name is the text less its last five characters ("stem"), cut at a NUL
// and kept short enough for lritFileName; with no stem left the file counts
// as unannotated.
void ReadAnnotation(CGoesProcessor& p, int64_t n) {
  const uint8_t* text = p.parsePtr;
  if (p.showIncomming) {
    // Printed up to a NUL, as a C string would be, with control characters escaped.
    const void* end = std::memchr(text, 0, static_cast<size_t>(n));
    size_t shown = end ? static_cast<size_t>(static_cast<const uint8_t*>(end) - text) : static_cast<size_t>(n);
    p.Print("\nINCOMING NEW LRIT FILE: %s\n\n",
            EscapedName(std::string_view(reinterpret_cast<const char*>(text), shown)).c_str());
  }
  size_t stem = n > static_cast<int64_t>(kDroppedSuffix) ? static_cast<size_t>(n) - kDroppedSuffix : 0;
  if (const void* nul = std::memchr(text, 0, stem)) stem = static_cast<size_t>(static_cast<const uint8_t*>(nul) - text);
  if (stem > kLongestStem) stem = kLongestStem;
  if (stem > 0) {
    std::memcpy(p.lritFileName, text, stem);
    std::memcpy(p.lritFileName + stem, "_99.lrit", sizeof("_99.lrit"));
    p.annotationFound = 1;
  }
  Skip(p, n);
}

}  // namespace

bool WalkHeaderRecords(CGoesProcessor& p, const uint8_t* limit, int& compression) {
  auto fits = [&](int64_t bytes) { return limit - p.parsePtr >= bytes; };
  int64_t remaining = 1;
  while (remaining > 0) {
    if (!fits(kPrefixBytes)) return false;
    int type = p.Get(1);
    int64_t length = p.Get(2);
    if (length < kPrefixBytes) return false;  // would stall or move the walk backwards
    int64_t body = length - kPrefixBytes;
    int64_t totalHeaderLength = 0;
    switch (type) {
      case kPrimary:
        if (!fits(13)) return false;
        p.fileTypeCode = p.Get(1);
        totalHeaderLength = static_cast<uint32_t>(p.Get(4));
        p.Get(8);  // data field length
        break;
      case kImageStructure:
        if (!fits(6)) return false;
        p.bitsPerPixel = p.Get(1);
        p.imageColumns = p.Get(2);
        p.Get(2);  // lines
        p.Get(1);  // compression flag: record 129 decides
        break;
      case kNavigation:
        if (!fits(48)) return false;
        Skip(p, 32);  // projection name
        for (int i = 0; i < 4; ++i) p.Get(4);
        break;
      case kAnnotation:
        if (body > kLongestTextRecord || !fits(body)) return false;
        ReadAnnotation(p, body);
        break;
      case kTimeStamp:
        if (!fits(7)) return false;
        Skip(p, 7);
        break;
      case kSegment:
        if (!fits(14)) return false;
        p.Get(2);  // image identifier
        p.segmentSeqNo = p.Get(2);
        for (int i = 0; i < 5; ++i) p.Get(2);
        break;
      case kProduct:
        if (!fits(11)) return false;
        p.Get(4);  // agency signature
        p.productId = static_cast<uint16_t>(p.Get(2));
        p.Get(2);  // sub-identifier
        p.Get(2);  // parameter
        compression = p.Get(1);
        break;
      case kRice:
        if (!fits(4)) return false;
        p.riceFlags = p.Get(2);
        p.ricePixelsPerBlock = p.Get(1);
        p.riceScanLines = p.Get(1);
        break;
      default:
        if ((IsTextRecord(type) && body > kLongestTextRecord) || !fits(body)) return false;
        Skip(p, body);
        break;
    }
    remaining = type == kPrimary ? totalHeaderLength - length : remaining - length;
  }
  return true;
}
