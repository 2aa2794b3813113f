// Names a completed LRIT file and writes it to the LRIT folder.
#include <algorithm>
#include <cstring>
#include <string>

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

void CGoesProcessor::ProcessLRITfile(int bytes) {
  annotationFound = 0;
  std::string defaultName = "LRIT" + std::to_string(currentApid) + "_" +
                            std::to_string(static_cast<int8_t>(apidFileCounter[currentApid]));
  // The header walk leaves the stem followed by "_99.lrit".
  auto stem = [&] {
    std::string placeholder(lritFileName);
    return placeholder.substr(0, placeholder.size() - kPlaceholderSuffix);
  };
  parsePtr = LRITFile[APIDindex];
  if (!CalcCRC(bytes)) {
    if (headerWalkFailed)
      ReportFileNotWritten(settings.lritFolder, annotationFound ? stem() + ".lrit" : defaultName,
                           Sarnavel::LossCause::HeaderFailure);
    return;
  }
  if (fileTypeCode == kEmwinFileType) return;  // its data went to the EMWIN stream

  std::string name;
  std::string shown;
  if (annotationFound) {
    name = stem();
    // Segments of one image share its annotation: every file that announces
    // more than one segment gets its segment digits, as product 16 always
    // does, so that they land apart.
    if (productId == kSegmentedProduct || segmentTotal > 1)
      name.append("_").append(SegmentDigits(segmentSeqNo));
    name.append(".lrit");
    std::string trimmed = stem() + ".lrit";
    std::memcpy(lritFileName, trimmed.c_str(), trimmed.size() + 1);
    shown = trimmed;
  } else {
    name = shown = defaultName;
  }
  segmentSeqNo = 0;
  if (!FileIsWhole(name, bytes)) return;
  if (showCompleted) Print("\nLRIT FILE COMPLETED: %s\n\n", shown.c_str());
  WriteOutputFile(settings.lritFolder, name, FileBuffer, static_cast<size_t>(fileBufferLength));
}
