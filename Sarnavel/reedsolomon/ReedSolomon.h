#pragma once
// Interleaved RS(255,223) decoder (CCSDS, interleave 4) that corrects a code
// block in place. Its field tables are built on the symbols' own
// representation (dual basis on the downlink), so received bytes are used as
// field elements as they arrive and corrections are written back in kind.
#include <array>
#include <cstdint>
#include <memory>

class CReedSolomonFastPath;

class CReedSolomon {
 public:
  // Only 8-bit symbols and mode 1 (dual basis) or 0 (conventional basis) have
  // tables; the constructor throws std::invalid_argument for parameters whose
  // tables or scratch arrays would not cover every index the decoder forms.
  CReedSolomon(int BitsPerSymbol, int CorrectableErrors, int mo, int poa, int VirtualFill,
               int Interleave, int FrameSyncLength, int mode);
  virtual ~CReedSolomon();
  CReedSolomon(const CReedSolomon&) = delete;
  CReedSolomon& operator=(const CReedSolomon&) = delete;

  // Corrects the FrameLength-byte block in place. True only when every
  // codeword was already valid. Uncorrectable codewords keep their bytes.
  bool Decode(uint8_t* rsDataFrame);
  // Symbols corrected by the last Decode, over all codewords.
  uint32_t CorrectableErrorsInFrame();
  // Codewords of the last Decode that were beyond correction.
  uint32_t UncorrectableErrorsInFrame();

  // How Decode works: step by step (the reference, any configuration) or the
  // fast path with its remainder pass portable or vectorised. All give the
  // same bytes and counts. A new decoder takes the fastest one available.
  enum class DecodePath { Reference, Portable, Sse41, Avx2, Neon };
  // False (and no change) when the CPU or the configuration lacks the path.
  bool SelectDecodePath(DecodePath path);
  DecodePath ActiveDecodePath() const { return ActivePath; }

  // alpha^i, i = 0..254, in the conventional and in the CCSDS dual basis.
  static const std::array<uint8_t, 255> GF256;
  static const std::array<uint8_t, 255> GF256d;

 private:
  int RSDCalcSyndrome(const uint8_t* r, int intLev);
  int RSDCalcELPCoef();
  int RSDCalcErrorLocations(int degreeOfSigma);
  int RSDCalcErrorMagnitudes(int numErrors);
  void RSDCorrectSymbols(uint8_t* r, int intLev, int numErrors);

  // a * alpha^e for a non-zero a.
  uint8_t MulPower(uint8_t a, int e) const { return PowerTable[LogTable[a] + e]; }
  uint8_t Mul(uint8_t a, uint8_t b) const {
    return (a == 0 || b == 0) ? 0 : PowerTable[LogTable[a] + LogTable[b]];
  }

  int32_t BitsPerSymbol;
  int32_t CodewordLength;
  int32_t CorrectableErrors;
  int32_t CheckSymbols;
  int32_t DataSymbols;
  int32_t mo;
  int32_t poa;
  int32_t VirtualFill;
  int32_t Interleave;
  int32_t mode;
  int32_t FieldOrder;
  int32_t FrameLength;
  int32_t FrameSyncLength;
  uint32_t CorrectedSymbols = 0;
  uint32_t UncorrectableCodewords = 0;
  std::unique_ptr<uint8_t[]> LogTable;
  std::unique_ptr<uint8_t[]> PowerTable;
  std::unique_ptr<uint8_t[]> Syndromes;
  std::unique_ptr<uint8_t[]> Sigma;
  std::unique_ptr<uint8_t[]> ErrorMagnitudes;
  std::unique_ptr<uint8_t[]> ErrorLocations;
  int32_t CodewordSpan;
  std::unique_ptr<uint8_t[]> Correction;
  std::unique_ptr<uint8_t[]> SigmaNext;
  std::unique_ptr<uint8_t[]> Omega;
  uint32_t LastCorrectedSymbols = 0;
  uint32_t LastUncorrectableCodewords = 0;

  bool DecodeStepByStep(uint8_t* r);
  std::unique_ptr<CReedSolomonFastPath> FastPath;  // null where it does not serve
  DecodePath ActivePath = DecodePath::Reference;
};
