#pragma once
// The radio part of the transmit side, for the demodulator: channel symbols
// (the convolutional encoder's output) go out as BPSK with root-raised-
// cosine pulses and come back as the complex baseband an SDR would record,
// with the impairments of a real downlink and receiver:
//   - the SDR's sample rate, any ratio to the symbol rate, and its clock
//     error in ppm (positive: the SDR samples fast);
//   - carrier offset, linear drift and phase;
//   - level (the whole signal, noise included: the SDR's gain), changes of
//     level at given times, a fade (the signal alone weakens for a while);
//   - white Gaussian noise, and noise alone before the signal starts.
//
// Signal power is 1 (at level 0 dB) per sample; the noise is set from
// Es/N0, the energy of one channel symbol over the noise density:
//   complex noise variance per sample = (sampleRate / symbolRate) / (Es/N0).
// `ebN0Db` has the meaning of sim::Channel's: Eb/N0 per data bit of the rate
// 1/2 code, so Es/N0 = Eb/N0 - 3.01 dB; a matched receiver then sees the
// same symbol error rate Q(sqrt(2 Es/N0)) as from sim::Channel.
//
// All state carries across calls: a stream may be sent in pieces.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace sim {

struct LevelStep {
  double atSeconds = 0;  // stream time (leading noise included)
  double levelDb = 0;    // replaces the level from then on
};

struct IqOptions {
  double sampleRate = 2.4e6;
  double symbolRate = 927000.0;
  double alpha = 0.3;
  double clockPpm = 0;
  double carrierHz = 0;
  double driftHzPerSecond = 0;
  double phaseRadians = 0;
  double levelDb = 0;
  std::vector<LevelStep> levelSteps;
  // Noise: esN0Db wins when finite, else ebN0Db, else no noise at all.
  double esN0Db = std::numeric_limits<double>::infinity();
  double ebN0Db = std::numeric_limits<double>::infinity();
  double leadingNoiseSeconds = 0;
  double fadeStartSeconds = 0;  // stream time
  double fadeSeconds = 0;
  double fadeDb = 20;
  uint64_t seed = 1;
};

// Es/N0 of a channel symbol for an Eb/N0 per data bit of the rate 1/2 code.
double EsN0FromEbN0(double ebN0Db);

class IqModulator {
 public:
  explicit IqModulator(const IqOptions& options);

  // Hard channel symbols: 0 -> -1, anything else -> +1.
  void ModulateHard(const uint8_t* bits, size_t count, std::vector<std::complex<float>>& out);
  // Soft channel symbols (offset binary): amplitude (q - 128) / 32.
  void ModulateSoft(const uint8_t* soft, size_t count, std::vector<std::complex<float>>& out);
  // Sends the pulse tails of the last symbols and a little silence.
  void Finish(std::vector<std::complex<float>>& out);

  // Stream time of the first sample of the symbol with index k.
  double SymbolTime(uint64_t k) const;
  uint64_t SamplesWritten() const { return written; }

 private:
  void Push(float amplitude, std::vector<std::complex<float>>& out);
  void Emit(bool final, std::vector<std::complex<float>>& out);
  std::complex<float> SampleAt(double u) const;

  IqOptions options;
  double trueRate;     // the SDR's actual sample rate
  double symbolsPerSample;
  double noiseSigma;   // per real component, at level 0 dB
  std::vector<float> pulse;  // oversampled RRC, kOversampling per symbol
  std::vector<float> amplitudes;  // symbols not yet fully sent
  uint64_t firstKept = 0;         // symbol index of amplitudes[0]
  uint64_t symbolCount = 0;
  uint64_t written = 0;
  uint64_t leadingSamples;
  double fadeGain;
  double cachedLevelDb = 0;
  float levelGain = 1.0f;
  std::mt19937_64 random;
  std::normal_distribution<double> gaussian{0.0, 1.0};
};

}  // namespace sim
