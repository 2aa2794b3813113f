/*
 * Lays out frames by writing header fields byte by byte, high bits first, into a buffer already
 * filled with the zone value; values wider than their field are masked or cut.
 */
#include "simulator/TransferFrame.h"

namespace sim {

void WriteVcduHeader(uint8_t* frame, const VcduHeader& h) {
  // The 8-bit spacecraft number straddles two bytes, six bits here and two in the next. A fill
  // frame for spacecraft 0 begins 0x40, 0x3F.
  frame[0] = static_cast<uint8_t>(((h.version & 0x3) << 6) | ((h.spacecraft >> 2) & 0x3F));
  frame[1] = static_cast<uint8_t>(((h.spacecraft & 0x3) << 6) | (h.vcid & 0x3F));
  frame[2] = static_cast<uint8_t>(h.counter >> 16);
  frame[3] = static_cast<uint8_t>(h.counter >> 8);
  frame[4] = static_cast<uint8_t>(h.counter);
  frame[5] = 0;
}

void WriteMpduHeader(uint8_t* frame, uint16_t firstHeaderPointer) {
  frame[6] = static_cast<uint8_t>((firstHeaderPointer >> 8) & 0x07);
  frame[7] = static_cast<uint8_t>(firstHeaderPointer);
}

TransferFrame MakeTransferFrame(const VcduHeader& header, uint16_t firstHeaderPointer,
                                uint8_t zoneFill) {
  TransferFrame frame;
  // Fills all 892 bytes, so it has to come before the headers.
  frame.fill(zoneFill);
  WriteVcduHeader(frame.data(), header);
  WriteMpduHeader(frame.data(), firstHeaderPointer);
  return frame;
}

TransferFrame MakeFillFrame(uint32_t counter, int spacecraft) {
  return MakeTransferFrame(VcduHeader{1, spacecraft, kFillVcid, counter}, kNoPacketStarts, 0);
}

}  // namespace sim
