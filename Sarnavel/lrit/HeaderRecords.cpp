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

// Bytes after the prefix that the fields of a record take in the GOES layout.
int64_t FieldBytes(int type) {
  switch (type) {
    case kPrimary: return 13;
    case kImageStructure: return 6;
    case kSegment: return 14;
    case kProduct: return 11;
    case kRice: return 4;
    default: return 0;
  }
}

uint64_t ReadBigEndian64(const uint8_t* at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | at[i];
  return value;
}

bool IsTextRecord(int type) {
  return type == kImageDataFunction || type == kAnnotation || type == kAncillaryText ||
         type == kUninterpreted130 || type == kUninterpreted132;
}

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
}

}  // namespace

bool WalkHeaderRecords(CGoesProcessor& p, const uint8_t* limit, int& compression) {
  auto fits = [&](int64_t bytes) { return limit - p.parsePtr >= bytes; };
  int64_t remaining = 1;
  while (remaining > 0) {
    if (!fits(kPrefixBytes)) return false;
    const uint8_t* recordStart = p.parsePtr;
    int type = p.Get(1);
    int64_t length = p.Get(2);
    if (length < kPrefixBytes) return false;  // would stall or move the walk backwards
    int64_t body = length - kPrefixBytes;
    if ((IsTextRecord(type) && body > kLongestTextRecord) || !fits(body)) return false;
    // A record's fields are read only when its length holds them: other
    // services (and later revisions) send some records in other layouts, and
    // such a record counts as absent. The walk goes on by the record's own
    // length either way.
    bool holds = body >= FieldBytes(type);
    int64_t totalHeaderLength = 0;
    bool primaryRead = false;
    switch (type) {
      case kPrimary:
        if (!holds) break;
        primaryRead = true;
        p.fileTypeCode = p.Get(1);
        totalHeaderLength = static_cast<uint32_t>(p.Get(4));
        p.statedHeaderLength = totalHeaderLength;
        p.statedDataFieldBits = ReadBigEndian64(p.parsePtr);
        p.statedLengthKnown = true;
        break;
      case kImageStructure:
        if (!holds) break;
        p.bitsPerPixel = p.Get(1);
        p.imageColumns = p.Get(2);
        // lines, and a compression flag that record 129 overrules
        break;
      case kAnnotation:
        ReadAnnotation(p, body);
        break;
      case kSegment:
        if (!holds) break;
        p.Get(2);  // image identifier
        p.segmentSeqNo = p.Get(2);
        p.Get(2);  // start column
        p.Get(2);  // start line
        p.segmentTotal = p.Get(2);
        break;
      case kProduct:
        if (!holds) break;
        p.Get(4);  // agency signature
        p.productId = static_cast<uint16_t>(p.Get(2));
        p.Get(2);  // sub-identifier
        p.Get(2);  // parameter
        compression = p.Get(1);
        break;
      case kRice:
        if (!holds) break;
        p.riceFlags = p.Get(2);
        p.ricePixelsPerBlock = p.Get(1);
        p.riceScanLines = p.Get(1);
        break;
      default:
        break;
    }
    p.parsePtr = const_cast<uint8_t*>(recordStart) + kPrefixBytes + body;
    remaining = primaryRead ? totalHeaderLength - length : remaining - length;
  }
  return true;
}
