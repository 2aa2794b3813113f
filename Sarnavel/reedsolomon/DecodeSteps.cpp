// The five steps run on each codeword: syndromes, Berlekamp-Massey, Chien
// search, Forney's error values and the in-place correction.
#include <cstdint>
#include <cstring>

#include "Sarnavel/reedsolomon/ReedSolomon.h"

// Evaluates codeword intLev at the CheckSymbols generator roots by Horner's rule. Virtual fill
// stands for leading zero symbols, so starting from zero at the first stored symbol gives the same
// value.
int CReedSolomon::RSDCalcSyndrome(const uint8_t* r, int intLev) {
  const int symbols = CodewordLength - VirtualFill;
  int sum = 0;
  for (int s = 0; s < CheckSymbols; ++s) {
    const int step = (mo + s) * poa;
    uint8_t syndrome = 0;
    for (int j = 0; j < symbols; ++j) {
      const uint8_t symbol = r[j * Interleave + intLev];
      // Zero has no logarithm, so it must bypass MulPower.
      syndrome = static_cast<uint8_t>((syndrome ? MulPower(syndrome, step) : 0) ^ symbol);
    }
    Syndromes[s] = syndrome;
    sum += syndrome;
  }
  // The syndromes are added as integers, not XORed, so they cannot cancel: 0 means that all are
  // zero.
  return sum;
}

// Berlekamp-Massey, with L the locator length and B the correction polynomial, already multiplied
// by x. Sigma must arrive zeroed, as only Sigma[0] is initialised here. With a single error, k = 0
// sets Sigma[1] to S0 and k = 1 turns it into S1/S0.
int CReedSolomon::RSDCalcELPCoef() {
  uint8_t* B = Correction.get();
  std::memset(B, 0, CheckSymbols);
  std::memset(SigmaNext.get(), 0, CheckSymbols);
  B[1] = PowerTable[0];
  Sigma[0] = PowerTable[0];
  int L = 0;
  for (int k = 0; k < CheckSymbols; ++k) {
    uint8_t d = 0;
    for (int j = 0; j <= L; ++j) d ^= Mul(Sigma[j], Syndromes[k - j]);
    if (d != 0) {
      for (int j = 0; j < CheckSymbols; ++j) SigmaNext[j] = Sigma[j] ^ Mul(d, B[j]);
      if (2 * L <= k) {
        const int inverseOfD = FieldOrder - LogTable[d];
        // B takes the old Sigma divided by d, so this must run before Sigma is overwritten below.
        for (int j = 0; j < CheckSymbols; ++j) B[j] = Sigma[j] ? MulPower(Sigma[j], inverseOfD) : 0;
        L = k + 1 - L;
      }
      std::memcpy(Sigma.get(), SigmaNext.get(), CheckSymbols);
    }
    std::memmove(B + 1, B, CheckSymbols - 1);
    B[0] = 0;
  }
  return L;
}

int CReedSolomon::RSDCalcErrorLocations(int degreeOfSigma) {
  int found = 0;
  // Fill positions are not tried; a root there leaves found below the degree, and the codeword
  // fails.
  for (int t = VirtualFill + 1; t <= CodewordLength; ++t) {
    uint8_t value = 0;
    for (int j = 0; j <= degreeOfSigma; ++j)
      if (Sigma[j]) value ^= MulPower(Sigma[j], poa * t * j);
    if (value != 0) continue;
    if (found == CorrectableErrors) return -1;
    ErrorLocations[found++] = static_cast<uint8_t>(CodewordLength - t);
  }
  return found == degreeOfSigma ? found : -1;
}

int CReedSolomon::RSDCalcErrorMagnitudes(int numErrors) {
  Omega[0] = PowerTable[0];
  for (int i = 1; i <= numErrors; ++i) {
    uint8_t w = Sigma[i] ^ Syndromes[i - 1];
    for (int j = 1; j <= i - 1; ++j) w ^= Mul(Sigma[j], Syndromes[i - 1 - j]);
    Omega[i] = w;
  }
  for (int e = 0; e < numErrors; ++e) {
    const int t = CodewordLength - ErrorLocations[e];
    uint8_t w = 0;
    for (int j = 0; j <= numErrors; ++j)
      if (Omega[j]) w ^= MulPower(Omega[j], poa * t * j);
    // In characteristic 2 the even terms of the derivative vanish, which leaves the odd
    // coefficients of Sigma.
    uint8_t derivative = Sigma[1];
    for (int m = 1; m <= (CorrectableErrors - 1) / 2; ++m)
      if (Sigma[2 * m + 1]) derivative ^= MulPower(Sigma[2 * m + 1], 2 * m * poa * t);
    if (derivative == 0) return -1;
    if (w == 0) {  // a zero evaluator value means a zero error value
      ErrorMagnitudes[e] = 0;
      continue;
    }
    // The one exponent that is reduced: (mo - 1) * poa * t outgrows the table.
    int exponent = ((mo - 1) * t * poa + LogTable[w]) % FieldOrder;
    if (exponent < 0) exponent += FieldOrder;
    const uint8_t numerator = PowerTable[exponent];
    const uint8_t denominator = MulPower(derivative, poa * t);
    ErrorMagnitudes[e] = PowerTable[LogTable[numerator] + FieldOrder - LogTable[denominator]];
  }
  return 0;
}

void CReedSolomon::RSDCorrectSymbols(uint8_t* r, int intLev, int numErrors) {
  for (int e = 0; e < numErrors; ++e) {
    const int p = ErrorLocations[e];
    // With no fill, interleave 4 and intLev 2, p = 250 is symbol 4, hence byte 18.
    r[(FieldOrder - p - VirtualFill - 1) * Interleave + intLev] ^= ErrorMagnitudes[e];
  }
}
