#pragma once
// The 892-byte transfer frame that one CADU carries: VCDU primary header
// (6 bytes), M_PDU header (2 bytes) and the 884-byte packet zone.
#include <array>
#include <cstdint>

namespace sim {

constexpr int kFrameBytes = 892;
constexpr int kZoneOffset = 8;
constexpr int kZoneBytes = 884;
constexpr uint16_t kNoPacketStarts = 0x7FF;  // first header pointer: no packet begins here
constexpr int kFillVcid = 63;

using TransferFrame = std::array<uint8_t, kFrameBytes>;

struct VcduHeader {
  int version = 1;
  int spacecraft = 0;
  int vcid = 0;
  uint32_t counter = 0;  // 24 bits
};

// Writes the VCDU primary header (signalling field 0) into bytes 0..5.
void WriteVcduHeader(uint8_t* frame, const VcduHeader& header);
// Writes the M_PDU header (spare bits 0, 11-bit first header pointer) into bytes 6..7.
void WriteMpduHeader(uint8_t* frame, uint16_t firstHeaderPointer);
// A frame with both headers written and the zone filled with `zoneFill`.
TransferFrame MakeTransferFrame(const VcduHeader& header, uint16_t firstHeaderPointer,
                                uint8_t zoneFill = 0);
// A fill frame (VCID 63) with the given counter.
TransferFrame MakeFillFrame(uint32_t counter, int spacecraft = 0);

}  // namespace sim
