// The EMWIN stream is joined from the data of consecutive EMWIN-type files
// of one APID. When one of them is lost (a frame gone, a CRC failed), the
// stream bytes on either side of the loss are joined as if they followed
// each other: a packet across that place would be written with bytes of
// another. The carrier packets' sequence count shows each loss.
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr uint32_t kSequenceCountMask = 0x3FFF;

}  // namespace

void CGoesProcessor::NoteEmwinContinuity(const uint8_t* header) {
  const int32_t apid = ((header[0] & 0x07) << 8) | header[1];
  const uint32_t count = (static_cast<uint32_t>(header[2] & 0x3F) << 8) | header[3];
  // A first carrier, or one of another APID, follows nothing known.
  const bool follows = emwinLastApid == apid && count == ((emwinLastSequence + 1) & kSequenceCountMask);
  if (emwinLastApid >= 0 && !follows) {
    emwinGapAt[emwinGapNext] = emwinBytesWritten;
    emwinGapNext = (emwinGapNext + 1) % kEmwinGapsKept;
    if (emwinGapCount < kEmwinGapsKept) ++emwinGapCount;
  }
  emwinLastApid = apid;
  emwinLastSequence = count;
}

bool CGoesProcessor::EmwinSpanCrossesGap(uint32_t from, uint32_t length) const {
  for (int i = 0; i < emwinGapCount; ++i) {
    const uint32_t into = emwinGapAt[i] - from;  // modulo 2^32, like the totals
    if (into > 0 && into < length) return true;
  }
  return false;
}
