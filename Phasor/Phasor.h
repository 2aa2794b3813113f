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

// The two downlinks the station knows; each fixes a symbol rate and roll-off.
enum class Mode { Hrit, Lrit };

struct PHASOR_API Config {
  double sampleRate = 2.4e6;     // samples per second
  double symbolRate = 927000.0;  // HRIT; LRIT is 293,883
  double alpha = 0.3;            // root-raised-cosine roll-off
  double searchHz = 100e3;       // carrier search range, +/- this (0: no search, the loop alone pulls in)

  // The symbol rate and roll-off of `mode` at `sampleRate`, other fields at
  // their defaults.
  static Config ForMode(Mode mode, double sampleRate);
};

struct PHASOR_API Status {
  bool locked = false;
  double carrierOffsetHz = 0;   // estimated carrier offset from the tuned frequency
  double esN0Db = 0;            // estimated Es/N0 while locked
  double timingOffsetPpm = 0;   // symbol clock against the sample clock (an SDR sampling 60 ppm fast: about -60)
  double secondsToLock = -1;    // stream time from start to first lock; -1: never
  uint64_t lockLosses = 0;      // times the lock was lost after being had
  uint64_t samples = 0;         // samples consumed
  uint64_t symbols = 0;         // soft symbols produced
  uint64_t searches = 0;        // coarse carrier searches completed
};

class PHASOR_API Phasor {
 public:
  // Throws std::invalid_argument for rates that cannot work (sample rate
  // below 1.2 or above 128 times the symbol rate, non-positive values) and a
  // roll-off outside (0, 1].
  explicit Phasor(const Config& config);
  ~Phasor();
  Phasor(const Phasor&) = delete;
  Phasor& operator=(const Phasor&) = delete;

  // Demodulates `count` samples and appends the soft symbols to `out`.
  // Non-finite samples count as zero. Samples go through in blocks of 1024
  // (the same output however the input is cut): up to 1023 wait for more.
  void Process(const std::complex<float>* samples, size_t count, std::vector<uint8_t>& out);
  // At the end of the input: demodulates the samples still waiting for a
  // full block, as if zeros followed, and appends their symbols. More input
  // may follow (it continues after those zeros).
  void Flush(std::vector<uint8_t>& out);
  // Back to the state of a new object, keeping the configuration.
  void Reset();
  Status GetStatus() const;
  const Config& GetConfig() const;

  // The latest symbols after carrier and clock recovery (oldest first, at
  // most 1024), at unit mean power (a clean symbol at +/-1): the constellation.
  std::vector<std::complex<float>> GetConstellation() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Phasor
