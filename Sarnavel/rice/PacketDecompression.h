#pragma once
// The packet decompressor family: the base owns the output area and the
// totals; each concrete decompressor expands one packet into it.
#include <cstdint>

class CPacketDecompression {
 public:
  virtual ~CPacketDecompression();
  CPacketDecompression(const CPacketDecompression&) = delete;
  CPacketDecompression& operator=(const CPacketDecompression&) = delete;

  // Expands one packet; on success adds to the totals. A failed packet
  // leaves the totals as they were.
  virtual bool Decompress(const uint8_t* data, int length);
  virtual uint8_t* GetOutputBuffer();
  virtual int GetOutputLength();
  virtual int GetOutputCapacity();
  virtual int GetTotalInput();
  virtual int GetTotalOutput();
  virtual bool DecompressPacket(const uint8_t* data, int length) = 0;

  void SetOutputLength(int n);

 protected:
  // Allocates an output area of four times `capacity` bytes, so a decoder
  // can write whole scan lines without checking room per sample. A
  // capacity of 0 (rejected parameters) allocates nothing.
  explicit CPacketDecompression(int capacity);

  uint8_t* OutputBuffer = nullptr;
  int32_t OutputCapacity = 0;
  int32_t OutputLength = 0;
  int32_t TotalInput = 0;
  int32_t TotalOutput = 0;
};
