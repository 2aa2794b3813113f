// A file is written only when it is whole. Packet CRCs do not cover the
// packet headers, so a damaged sequence flag or length can close a file
// early, and a packet lost with its frame leaves a file whose other packets
// all pass: the sequence count shows the hole, the stated length what the
// count cannot.
#include "Sarnavel/lrit/FileCompleteness.h"

#include <string>

#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr size_t kPacketHeaderBytes = 6;
constexpr uint32_t kSequenceCountMask = 0x3FFF;

uint32_t SequenceCount(const uint8_t* header) {
  return (static_cast<uint32_t>(header[2] & 0x3F) << 8) | header[3];
}

}  // namespace

bool PacketsFollowInSequence(const uint8_t* packets, size_t bytes) {
  size_t at = 0;
  bool first = true;
  uint32_t expected = 0;
  while (bytes - at >= kPacketHeaderBytes) {
    const uint8_t* header = packets + at;
    uint32_t count = SequenceCount(header);
    if (!first && count != expected) return false;
    first = false;
    expected = (count + 1) & kSequenceCountMask;
    size_t dataField = ((static_cast<size_t>(header[4]) << 8) | header[5]) + 1;
    if (bytes - at - kPacketHeaderBytes < dataField) break;
    at += kPacketHeaderBytes + dataField;
  }
  return true;
}

int64_t StatedFileBytes(int64_t totalHeaderLength, uint64_t dataFieldBits) {
  // Data field lengths beyond any buffer are capped: they state "longer
  // than anything assembled" all the same.
  constexpr uint64_t kCap = uint64_t{1} << 60;
  uint64_t dataBytes = dataFieldBits / 8 + (dataFieldBits % 8 != 0);
  if (dataBytes > kCap) dataBytes = kCap;
  return totalHeaderLength + static_cast<int64_t>(dataBytes);
}

bool CGoesProcessor::FileIsWhole(const std::string& name, int bytes) {
  if (!PacketsFollowInSequence(LRITFile[APIDindex], static_cast<size_t>(bytes))) {
    ReportFileNotWritten(settings.lritFolder, name, Sarnavel::LossCause::SequenceGap);
    return false;
  }
  if (!statedLengthKnown) return true;
  const long long stated = StatedFileBytes(statedHeaderLength, statedDataFieldBits);
  const long long assembled = fileBufferLength;
  if (assembled < stated) {
    ReportFileNotWritten(settings.lritFolder, name, Sarnavel::LossCause::LengthMismatch,
                         std::to_string(assembled) + " of " + std::to_string(stated) + " bytes");
    return false;
  }
  if (assembled > stated) {
    ++stats.filesLongerThanStated;
    Print("\nFILE LONGER THAN STATED: %s (%lld bytes, %lld stated)\n", EscapedName(name).c_str(),
          assembled, stated);
  }
  return true;
}
