#pragma once
// Adaptive Rice decoder (CCSDS 121.0-B) for one compressed image packet: the
// packet holds whole scan lines, each coded on its own with an optional
// reference sample and unit-delay predictor. Built per packet.
#include <cstdint>

#include "Sarnavel/rice/PacketDecompression.h"

class RiceBitReader;

class CRiceDecompression : public CPacketDecompression {
 public:
  // Option bits the decoder looks at.
  static constexpr int kOptionMsbFirst = 16;
  static constexpr int kOptionNearestNeighbour = 32;

  // Limits of what a packet's parameters may ask for; anything outside is a
  // failed packet. The capacity is what the file buffer can hold.
  static constexpr int64_t kMaxCapacity = 16000000;
  static constexpr int kMaxPixelsPerBlock = 4096;

  CRiceDecompression(int options, int bitsPerSample, int pixelsPerBlock, int pixelsPerScanline,
                     int scanlines);

  bool DecompressPacket(const uint8_t* data, int length) override;

  int DecodeScanlines();
  int OutputScanline(const uint32_t* samples, uint8_t* out);
  void OutputScanlineNN(const uint32_t* samples, int count);

  // Output bytes of one packet with these parameters (whole bytes per
  // sample), or 0 when the parameters cannot be decoded.
  static int32_t CapacityFor(int bitsPerSample, int pixelsPerBlock, int pixelsPerScanline,
                             int scanlines);

  // ---- Fields, in order. ----
  bool MsbFirst;
  int32_t InputLength = 0;
  const uint8_t* InputPtr = nullptr;
  int32_t BitsPerSample;
  int32_t PixelsPerBlock;
  int32_t PixelsPerScanline;
  int32_t Scanlines;
  int32_t NearestNeighbour;
  int32_t BlocksPerScanline = 0;
  int32_t BytesPerSample;
  int32_t NoCompressionId;
  uint32_t MaxSampleValue;
  uint8_t* OutputPtr = nullptr;
  uint8_t SecondExtFirst[36];
  uint8_t SecondExtSecond[36];
  int32_t LeadingZeros[256];
  // False when the parameters were rejected or the output area could not
  // be had: every packet then fails.
  bool ParametersValid;

 private:
  void DecodeScanline(RiceBitReader& in, uint32_t* values);
  void PutSample(uint32_t v);
};
