#pragma once
// A faster decoder of the same packets as CRiceDecompression, with the same
// results on every input (the reference decoder stays as the portable
// definition and the tests hold the two together). It builds no tables per
// packet, reads the stream 64 bits at a time, and undoes the predictor as
// it writes each block instead of staging a whole line.
#include <cstdint>

#include "Sarnavel/rice/PacketDecompression.h"

class CFastRiceDecompression : public CPacketDecompression {
 public:
  // Which build of the decoder runs: the best the CPU offers, or the
  // portable one (tests run both).
  enum class Build { Best, Portable };

  CFastRiceDecompression(int options, int bitsPerSample, int pixelsPerBlock, int pixelsPerScanline,
                         int scanlines, Build build = Build::Best);

  bool DecompressPacket(const uint8_t* data, int length) override;

 private:
  bool useBmi2_;
  [[maybe_unused]] bool best_;  // the best build where the choice is fixed by the architecture

  bool msbFirst_;
  bool predictor_;
  int bitsPerSample_;
  int pixelsPerBlock_;
  int pixelsPerScanline_;
  int blocksPerScanline_ = 0;
  bool valid_;
};
