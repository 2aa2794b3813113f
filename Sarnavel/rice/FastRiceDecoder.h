#pragma once
// Entry points of the fast Rice decoder: one portable build of it and, on
// x86-64, one built for BMI2, LZCNT and POPCNT (one-cycle variable shifts
// and bit counts), picked at run time by what the CPU offers; on AArch64 one
// using its bit-reverse instruction, which every such CPU has.
#include <cstdint>

struct FastRiceJob {
  const uint8_t* data;
  int length;
  uint8_t* out;
  int capacity;  // OutputCapacity; the output area holds four times as much
  int bitsPerSample;
  int pixelsPerBlock;
  int pixelsPerScanline;
  int blocksPerScanline;
  bool msbFirst;
  bool predictor;
};

// Bytes written, or -1 when the packet fails to decode.
int FastRiceDecodePortable(const FastRiceJob& job);
#if defined(__x86_64__)
int FastRiceDecodeBmi2(const FastRiceJob& job);
#endif
#if defined(__aarch64__)
int FastRiceDecodeArm64(const FastRiceJob& job);
#endif
bool FastRiceBmi2Available();
