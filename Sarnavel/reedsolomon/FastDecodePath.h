#pragma once
// The fast path of the decoder for 16 correctable errors and interleave 4.
// It finds the same corrections and counts as the step-by-step decoder:
// one remainder pass over the block settles the (usual) clean case, and a
// dirty codeword gets its syndromes from its 32-byte remainder, followed by
// the same Berlekamp-Massey, root search and error values, with the modulo
// reductions and multiplications of the inner loops replaced by running
// logarithms.
#include <cstdint>

#include "Sarnavel/reedsolomon/RemainderKernels.h"
#include "Sarnavel/reedsolomon/VectorSteps.h"

class CReedSolomonFastPath {
 public:
  static constexpr int kErrors = 16;

  // Whether the path serves this configuration. It relies on the generator
  // roots being distinct, which holds when poa is prime to 255.
  static bool Serves(int correctableErrors, int poa, int interleave);

  // `powers` are alpha^0..alpha^254 in the symbols' representation.
  CReedSolomonFastPath(const uint8_t* powers, int mo, int poa, int virtualFill);

  // The remainder pass to use, and whether syndromes and root search use
  // their SSE4.1 forms (the caller has checked the CPU).
  void SetKernels(rsfast::RemainderKernel kernel, bool vectorSteps) {
    kernel_ = kernel;
    vectorSteps_ = vectorSteps;
  }

  // Corrects the four codewords at r in place and reports the counts.
  void Decode(uint8_t* r, uint32_t& correctedSymbols, uint32_t& uncorrectableCodewords);

 private:
  static constexpr int kN = 255;
  static constexpr int kParity = 2 * kErrors;

  uint8_t Mul(uint8_t a, uint8_t b) const {
    return (a == 0 || b == 0) ? 0 : exp_[log_[a] + log_[b]];
  }
  // a * alpha^e for a non-zero a and 0 <= e < 255.
  uint8_t MulPower(uint8_t a, int e) const { return exp_[log_[a] + e]; }

  // Each returns false when the codeword is beyond correction.
  void Syndromes(const uint8_t* remainder);
  int LocatorDegree();
  int Locations(int degree);
  bool Magnitudes(int numErrors);

  int mo_, poa_, virtualFill_;
  rsfast::RemainderKernel kernel_ = rsfast::RemaindersPortable;
  bool vectorSteps_ = false;
  uint8_t unit_;
  uint8_t exp_[2 * kN];  // alpha^e for e < 510: sums of two logarithms need no reduction
  uint8_t log_[256];
  rsfast::RemainderTables remainderTables_;
  uint8_t rootTimes_[kParity][256];  // x * beta^(mo + s)
  int rootScale_[kParity];           // log of beta^(-32 (mo + s)): undoes the register's x^32
  rsfast::VectorTables vectorTables_;

  uint8_t syndromes_[kParity];
  uint8_t sigma_[kParity];
  uint8_t correction_[kParity];
  uint8_t sigmaNext_[kParity];
  uint8_t omega_[kErrors + 1];
  uint8_t locations_[kErrors];
  uint8_t magnitudes_[kErrors];
};
