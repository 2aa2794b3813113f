#pragma once
// Phasor: the BPSK demodulator. Complex baseband samples from an SDR in,
// soft symbols out (unsigned bytes, 128 = no information, a unit-amplitude
// symbol at 128 +/- 32), streaming in blocks of any size, no threads.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(_WIN32)
#define PHASOR_API __declspec(dllexport)
#else
#define PHASOR_API __attribute__((visibility("default")))
#endif

namespace Phasor {

struct PHASOR_API Config {
  double sampleRate = 2.4e6;     // samples per second
  double symbolRate = 927000.0;  // HRIT; LRIT is 293,883
  double alpha = 0.3;            // root-raised-cosine roll-off
  double searchHz = 100e3;       // carrier search range, +/- this
};

struct PHASOR_API Status {
  bool locked = false;
  double carrierOffsetHz = 0;   // estimated carrier offset from the tuned frequency
  double esN0Db = 0;            // estimated Es/N0 while locked
  double timingOffsetPpm = 0;   // symbol clock offset
  double secondsToLock = -1;    // stream time from start to first lock; -1: never
  uint64_t lockLosses = 0;      // times the lock was lost after being had
  uint64_t samples = 0;         // samples consumed
  uint64_t symbols = 0;         // soft symbols produced
};

class PHASOR_API Phasor {
 public:
  // Throws std::invalid_argument for rates that cannot work (sample rate
  // below about 1.2 x the symbol rate, non-positive values).
  explicit Phasor(const Config& config);
  ~Phasor();
  Phasor(const Phasor&) = delete;
  Phasor& operator=(const Phasor&) = delete;

  // Demodulates `count` samples and appends the soft symbols to `out`.
  void Process(const std::complex<float>* samples, size_t count, std::vector<uint8_t>& out);
  // Back to the state of a new object, keeping the configuration.
  void Reset();
  Status GetStatus() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Phasor
