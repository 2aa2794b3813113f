// Names a completed LRIT file and writes it to the LRIT folder.
#include <algorithm>
#include <cstring>
#include <string>

#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr int kEmwinFileType = 214;
constexpr uint16_t kSegmentedProduct = 16;
constexpr size_t kPlaceholderSuffix = sizeof("_99.lrit") - 1;

// The two digits of a segment: last two of segmentSeqNo + 1, taken as the
// second and third characters of segmentSeqNo + 101.
std::string SegmentDigits(int segmentSeqNo) {
  std::string text = std::to_string(static_cast<long long>(segmentSeqNo) + 101);
  return text.size() >= 3 ? text.substr(1, 2) : std::string(2 - std::min<size_t>(text.size(), 2), '0') + text;
}

}  // namespace

std::string CGoesProcessor::DefaultLritName() const {
  return "LRIT" + std::to_string(currentApid) + "_" +
         std::to_string(static_cast<int8_t>(apidFileCounter[currentApid]));
}

void CGoesProcessor::ProcessLRITfile(int bytes) {
  ++stats.filesCompleted;
  annotationFound = 0;
  std::string defaultName = DefaultLritName();
  // The header walk leaves the stem followed by "_99.lrit".
  auto stem = [&] {
    std::string placeholder(lritFileName);
    return placeholder.substr(0, placeholder.size() - kPlaceholderSuffix);
  };
  // Segments of one image share its annotation: every file that announces
  // more than one segment gets its segment digits, as product 16 always
  // does, so that they land apart.
  auto annotatedName = [&] {
    std::string name = stem();
    if (productId == kSegmentedProduct || segmentTotal > 1)
      name.append("_").append(SegmentDigits(segmentSeqNo));
    return name.append(".lrit");
  };
  parsePtr = LRITFile[APIDindex];
  if (!CalcCRC(bytes)) {
    // Named as far as its header records were read.
    ReportFileNotWritten(settings.lritFolder, annotationFound ? annotatedName() : defaultName,
                         fileCheckLoss);
    ReleaseBufferPages(FileBuffer, static_cast<size_t>(fileBufferLength));
    return;
  }
  if (fileTypeCode == kEmwinFileType) return;  // its data went to the EMWIN stream

  std::string name;
  std::string shown;
  if (annotationFound) {
    name = annotatedName();
    std::string trimmed = stem() + ".lrit";
    std::memcpy(lritFileName, trimmed.c_str(), trimmed.size() + 1);
    shown = trimmed;
  } else {
    name = shown = defaultName;
  }
  segmentSeqNo = 0;
  if (!FileIsWhole(name, bytes)) {
    ReleaseBufferPages(FileBuffer, static_cast<size_t>(fileBufferLength));
    return;
  }
  if (showCompleted) Print("\nLRIT FILE COMPLETED: %s\n\n", EscapedName(shown).c_str());
  WriteOutputFile(settings.lritFolder, name, FileBuffer, static_cast<size_t>(fileBufferLength));
  ReleaseBufferPages(FileBuffer, static_cast<size_t>(fileBufferLength));
}
