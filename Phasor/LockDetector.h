#pragma once
// Decides whether the carrier loop holds the signal, from the symbols it
// gives out: a locked BPSK constellation has its power on the in-phase
// axis, with only noise on the quadrature one. From the same two powers,
// the Es/N0 estimate:
//   A^2 = P_I - P_Q (the symbol's power),  N0 = 2 P_Q (complex noise),
//   Es/N0 = (P_I - P_Q) / (2 P_Q).
// The lock metric (P_I - P_Q) / (P_I + P_Q) = x / (1 + x) with x = Es/N0 is
// near 0 for noise or an unlocked loop; it locks above `lockMetric` and lets
// go below `unlockMetric`, each only after holding for `holdSymbols` in a
// row (the first samples of strong noise can tip the powers for a moment).
#include <cstddef>
#include <cstdint>

#include "Phasor/Liquid.h"

namespace Phasor {

struct LockSettings {
  float averagingSymbols = 2048;
  float lockMetric = 0.3f;     // Es/N0 about -3.7 dB
  float unlockMetric = 0.15f;  // Es/N0 about -7.5 dB
  uint32_t holdSymbols = 1024;
};

class LockDetector {
 public:
  explicit LockDetector(const LockSettings& settings = {});

  void Process(const Sample* symbols, size_t count);

  bool Locked() const { return locked; }
  // Symbols read before the first lock; -1 before it.
  int64_t FirstLockSymbol() const { return firstLock; }
  uint64_t Losses() const { return losses; }
  // Symbols read since the lock state last changed.
  uint64_t SymbolsInState() const { return inState; }
  float Metric() const;
  double EsN0Db() const;
  // Amplitude of a symbol, from the same powers (never below a floor, so a
  // missing signal does not blow the soft symbols up without bound).
  float Amplitude() const;
  void Reset();

 private:
  LockSettings settings;
  float step;
  float powerI = 0.5f, powerQ = 0.5f;
  bool locked = false;
  uint64_t seen = 0;
  uint64_t inState = 0;
  uint32_t contrary = 0;  // symbols in a row that argue for the other state
  int64_t firstLock = -1;
  uint64_t losses = 0;
};

}  // namespace Phasor
