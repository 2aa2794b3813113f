#pragma once
// Interleaved RS(255,223) decoder working on dual-basis symbols.
// (Interface only for now; the decoder itself lands with the Reed-Solomon work.)
#include <cstdint>

class CReedSolomon {
 public:
  CReedSolomon(int BitsPerSymbol, int CorrectableErrors, int mo, int poa, int VirtualFill,
               int Interleave, int FrameSyncLength, int mode);
  virtual ~CReedSolomon();
  bool Decode(uint8_t* rsDataFrame);
  uint32_t CorrectableErrorsInFrame();
  uint32_t UncorrectableErrorsInFrame();
};
