// Construction, the per-block loop and the counts of the decoder.
#include "Sarnavel/reedsolomon/ReedSolomon.h"

#include "Sarnavel/reedsolomon/FastDecodePath.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// The empty parentheses value-initialise the array; without them its bytes would be indeterminate.
std::unique_ptr<uint8_t[]> ZeroedBytes(size_t count) {
  return std::unique_ptr<uint8_t[]>(new uint8_t[count]());
}

// Rejects what the tables and scratch arrays cannot serve: every exponent the
// decoder forms must stay inside the repeated power table, and every count
// inside its array.
void CheckParameters(int bitsPerSymbol, int correctableErrors, int mo, int poa, int virtualFill,
                     int interleave, int frameSyncLength, int mode) {
  constexpr int n = 255;
  if (bitsPerSymbol != 8) throw std::invalid_argument("Reed-Solomon: only 8-bit symbols are supported");
  if (mode != 0 && mode != 1) throw std::invalid_argument("Reed-Solomon: mode must be 0 or 1");
  if (correctableErrors < 1 || 2 * correctableErrors >= n)
    throw std::invalid_argument("Reed-Solomon: correctable errors out of range");
  // Leaves at least one data symbol: with 16 correctable errors the fill may be at most 222.
  if (virtualFill < 0 || virtualFill >= n - 2 * correctableErrors)
    throw std::invalid_argument("Reed-Solomon: virtual fill out of range");
  if (mo < 0 || mo >= n) throw std::invalid_argument("Reed-Solomon: first root exponent out of range");
  if (poa < 1 || poa >= n) throw std::invalid_argument("Reed-Solomon: root power out of range");
  // Computed in 64 bits, since the product could overflow an int before the comparison rejects it.
  // The constructor's int arithmetic for FrameLength relies on this check.
  if (interleave < 1 || frameSyncLength < 0 ||
      int64_t{frameSyncLength} + int64_t{n - virtualFill} * interleave > INT32_MAX)
    throw std::invalid_argument("Reed-Solomon: block layout out of range");
}

}  // namespace

// The parameters are checked before any size is derived from them. The tables must be complete
// before the fast path is built, because its constructor reads the powers from PowerTable.
CReedSolomon::CReedSolomon(int BitsPerSymbol_, int CorrectableErrors_, int mo_, int poa_,
                           int VirtualFill_, int Interleave_, int FrameSyncLength_, int mode_) {
  CheckParameters(BitsPerSymbol_, CorrectableErrors_, mo_, poa_, VirtualFill_, Interleave_,
                  FrameSyncLength_, mode_);
  BitsPerSymbol = BitsPerSymbol_;
  CodewordLength = (1 << BitsPerSymbol) - 1;
  CorrectableErrors = CorrectableErrors_;
  CheckSymbols = 2 * CorrectableErrors;
  DataSymbols = CodewordLength - CheckSymbols - VirtualFill_;
  mo = mo_;
  poa = poa_;
  VirtualFill = VirtualFill_;
  Interleave = Interleave_;
  mode = mode_;
  FieldOrder = CodewordLength;
  FrameSyncLength = FrameSyncLength_;
  FrameLength = FrameSyncLength + (CodewordLength - VirtualFill) * Interleave;
  CodewordSpan = FrameLength - FrameSyncLength;

  // Enough repetitions of the powers that no exponent sum formed while
  // decoding needs reducing modulo 255.
  const unsigned n = static_cast<unsigned>(CodewordLength);
  // Both spans are upper bounds. With mo = 112, poa = 11 and 16 correctable errors they are 4293
  // and 90016, so the powers are repeated 354 times. The largest root search exponent, 11 * 255 *
  // 16 = 44880, plus a logarithm of up to 254, stays well inside.
  const unsigned syndromeSpan = n + (static_cast<unsigned>(mo) + n) * static_cast<unsigned>(poa) + 1;
  const unsigned searchSpan = (2 * static_cast<unsigned>(poa) * static_cast<unsigned>(CorrectableErrors) + 1) * n + 1;
  const unsigned repeats = std::max(syndromeSpan, searchSpan) / n + 1;

  LogTable = ZeroedBytes(n + 1);
  PowerTable = ZeroedBytes(size_t{n} * repeats);
  Syndromes = ZeroedBytes(CheckSymbols);
  Sigma = ZeroedBytes(CheckSymbols);
  ErrorMagnitudes = ZeroedBytes(CorrectableErrors);
  ErrorLocations = ZeroedBytes(CorrectableErrors);
  Correction = ZeroedBytes(CheckSymbols);
  SigmaNext = ZeroedBytes(CheckSymbols);
  Omega = ZeroedBytes(CorrectableErrors + 1);

  // The mode matters just here: both tables are filled from the chosen powers, and the arithmetic
  // built on them works the same in either representation.
  const std::array<uint8_t, 255>& powers = (mode == 1) ? GF256d : GF256;
  for (unsigned rep = 0; rep < repeats; ++rep) std::memcpy(&PowerTable[rep * n], powers.data(), n);
  // Zero has no logarithm; this entry is a placeholder, and the decoding steps test for zero
  // before using it.
  LogTable[0] = 0;
  for (unsigned i = 0; i < n; ++i) LogTable[PowerTable[i]] = static_cast<uint8_t>(i);

  // For a configuration that is not served FastPath stays null, and the selections below all
  // return false without touching ActivePath.
  if (CReedSolomonFastPath::Serves(CorrectableErrors, poa, Interleave))
    FastPath = std::make_unique<CReedSolomonFastPath>(PowerTable.get(), mo, poa, VirtualFill);
  // SSE4.1 first: its remainder pass measured slightly faster than the AVX2
  // one here (both are bound by the register's feedback latency).
  if (!SelectDecodePath(DecodePath::Sse41) && !SelectDecodePath(DecodePath::Avx2) &&
      !SelectDecodePath(DecodePath::Neon))
    SelectDecodePath(DecodePath::Portable);
}

CReedSolomon::~CReedSolomon() = default;

// Switches the decoder and reports whether the path can be used. A refusal comes before anything
// is changed, so the previous path and kernels stay in force. Paths other than Reference need
// FastPath, which is why Decode may use it without a null check.
bool CReedSolomon::SelectDecodePath(DecodePath path) {
  if (path == DecodePath::Reference) {
    ActivePath = path;
    return true;
  }
  if (!FastPath) return false;
  switch (path) {
    case DecodePath::Portable:
      FastPath->SetKernels(rsfast::RemaindersPortable, false);
      break;
    case DecodePath::Sse41:
      if (!rsfast::CpuHasSse41()) return false;
      FastPath->SetKernels(rsfast::RemaindersSse41, true);
      break;
    case DecodePath::Avx2:
      if (!rsfast::CpuHasAvx2()) return false;
      // AVX2 covers the remainder pass alone; the syndromes and root search have SSE4.1 forms, so
      // that feature is queried separately.
      FastPath->SetKernels(rsfast::RemaindersAvx2, rsfast::CpuHasSse41());
      break;
    case DecodePath::Neon:
      if (!rsfast::CpuHasNeon()) return false;
      FastPath->SetKernels(rsfast::RemaindersNeon, false);
      break;
    default:
      return false;
  }
  ActivePath = path;
  return true;
}

// Returns true only for a block that needed no correction. A fully repaired block also gives
// false, so callers that want to know whether the data is usable must look at
// UncorrectableErrorsInFrame.
bool CReedSolomon::Decode(uint8_t* rsDataFrame) {
  uint8_t* r = rsDataFrame + FrameSyncLength;
  if (ActivePath == DecodePath::Reference)
    DecodeStepByStep(r);
  else
    FastPath->Decode(r, CorrectedSymbols, UncorrectableCodewords);
  LastCorrectedSymbols = CorrectedSymbols;
  LastUncorrectableCodewords = UncorrectableCodewords;
  return CorrectedSymbols == 0 && UncorrectableCodewords == 0;
}

bool CReedSolomon::DecodeStepByStep(uint8_t* r) {
  CorrectedSymbols = 0;
  UncorrectableCodewords = 0;
  for (int i = 0; i < Interleave; ++i) {
    // RSDCalcELPCoef initialises only Sigma[0], so coefficients left from the previous codeword
    // would corrupt the new locator.
    std::memset(Syndromes.get(), 0, CheckSymbols);
    std::memset(Sigma.get(), 0, CheckSymbols);
    std::memset(ErrorMagnitudes.get(), 0, CorrectableErrors);
    std::memset(ErrorLocations.get(), 0, CorrectableErrors);
    if (RSDCalcSyndrome(r, i) == 0) continue;
    const int degreeOfSigma = RSDCalcELPCoef();
    // ErrorLocations and ErrorMagnitudes have room for CorrectableErrors entries, and a longer
    // locator is beyond what the code can correct.
    if (degreeOfSigma > CorrectableErrors) {
      ++UncorrectableCodewords;
      continue;
    }
    const int numErrors = RSDCalcErrorLocations(degreeOfSigma);
    if (numErrors < 0 || RSDCalcErrorMagnitudes(numErrors) < 0) {
      ++UncorrectableCodewords;
      continue;
    }
    // Reached only when all steps succeeded; an uncorrectable codeword is left as received while
    // the others are still repaired.
    RSDCorrectSymbols(r, i, numErrors);
    CorrectedSymbols += static_cast<uint32_t>(numErrors);
  }
  return CorrectedSymbols == 0 && UncorrectableCodewords == 0;
}

// Counts symbols, whereas the function below counts codewords. If one codeword has 3 symbols
// corrected, another fails and the rest are clean, the results are 3 and 1.
uint32_t CReedSolomon::CorrectableErrorsInFrame() { return LastCorrectedSymbols; }

uint32_t CReedSolomon::UncorrectableErrorsInFrame() { return LastUncorrectableCodewords; }
