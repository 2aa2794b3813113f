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
  parsePtr = LRITFile[APIDindex];
  if (!CalcCRC(bytes)) {
    // Named as far as its header records were read.
    std::string lost = defaultName;
    if (annotationFound) {
      std::string placeholder(lritFileName);
      lost = placeholder.substr(0, placeholder.size() - kPlaceholderSuffix);
      if (productId == kSegmentedProduct) lost.append("_").append(SegmentDigits(segmentSeqNo));
      lost.append(".lrit");
    }
    ReportFileNotWritten(settings.lritFolder, lost, fileCheckLoss);
    ReleaseBufferPages(FileBuffer, static_cast<size_t>(fileBufferLength));
    return;
  }
  if (fileTypeCode == kEmwinFileType) return;  // its data went to the EMWIN stream

  std::string name;
  std::string shown;
  if (annotationFound) {
    // The header walk left the stem followed by "_99.lrit".
    std::string placeholder(lritFileName);
    std::string stem = placeholder.substr(0, placeholder.size() - kPlaceholderSuffix);
    name = stem;
    if (productId == kSegmentedProduct) name.append("_").append(SegmentDigits(segmentSeqNo));
    name.append(".lrit");
    std::string trimmed = stem + ".lrit";
    std::memcpy(lritFileName, trimmed.c_str(), trimmed.size() + 1);
    shown = trimmed;
  } else {
    name = shown = defaultName;
  }
  segmentSeqNo = 0;
  if (showCompleted) Print("\nLRIT FILE COMPLETED: %s\n\n", EscapedName(shown).c_str());
  WriteOutputFile(settings.lritFolder, name, FileBuffer, static_cast<size_t>(fileBufferLength));
  ReleaseBufferPages(FileBuffer, static_cast<size_t>(fileBufferLength));
}
