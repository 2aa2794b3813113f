/*
 * Holds the output area and the running totals shared by the packet decoders. Decompress runs the
 * derived DecompressPacket, which must set the output length before returning, because that length
 * is then added to the total.
 */
#include "Sarnavel/rice/PacketDecompression.h"

#include <algorithm>
#include <new>

CPacketDecompression::CPacketDecompression(int capacity) {
  if (capacity <= 0) return;
  // Out of memory leaves no output area; the decoder then fails the packet
  // instead of ending the process.
  OutputBuffer = new (std::nothrow) uint8_t[4 * static_cast<size_t>(capacity)];
  // Stays 0 when the allocation fails, so a positive capacity also tells derived classes that the
  // buffer exists.
  if (OutputBuffer) OutputCapacity = capacity;
}

CPacketDecompression::~CPacketDecompression() { delete[] OutputBuffer; }

bool CPacketDecompression::Decompress(const uint8_t* data, int length) {
  if (!DecompressPacket(data, length)) return false;
  TotalInput += length;
  TotalOutput += GetOutputLength();
  return true;
}

uint8_t* CPacketDecompression::GetOutputBuffer() { return OutputBuffer; }
int CPacketDecompression::GetOutputLength() { return OutputLength; }
int CPacketDecompression::GetOutputCapacity() { return OutputCapacity; }
int CPacketDecompression::GetTotalInput() { return TotalInput; }
int CPacketDecompression::GetTotalOutput() { return TotalOutput; }

void CPacketDecompression::SetOutputLength(int n) {
  // A decoder may write past the nominal capacity into the larger area; the reported length is cut
  // back here.
  OutputLength = std::clamp(n, 0, OutputCapacity);
}
