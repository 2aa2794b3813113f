#pragma once
// Coarse carrier search. Squaring a BPSK signal removes the modulation and
// leaves a line at twice the carrier offset; the search averages the power
// spectra (liquid's FFT) of several frames of squared samples, finds the
// strongest bin within twice the search range, refines it between bins and
// halves it. A line well above the mean of the bins searched counts as a
// carrier; otherwise the search goes on with the next frames.
#include <cstddef>
#include <optional>
#include <vector>

#include "Phasor/Liquid.h"

namespace Phasor {

struct AcquisitionSettings {
  double sampleRate = 2.4e6;
  double searchHz = 100e3;
  unsigned frames = 4;            // spectra averaged per decision
  double resolutionHz = 500;      // at most this bin width in the squared spectrum
  double detectionRatio = 8.0;    // peak over mean of the bins searched
};

class CarrierAcquisition {
 public:
  explicit CarrierAcquisition(const AcquisitionSettings& settings);
  ~CarrierAcquisition();
  CarrierAcquisition(const CarrierAcquisition&) = delete;
  CarrierAcquisition& operator=(const CarrierAcquisition&) = delete;

  // Samples per decision (a multiple of the FFT size).
  size_t SamplesPerDecision() const { return size_t(frames) * size; }
  size_t FftSize() const { return size; }

  // Reads samples; after each SamplesPerDecision() of them a decision is
  // ready (Ready() true until Take()).
  void Feed(const Sample* samples, size_t count);
  bool Ready() const { return ready; }
  // The decision: the carrier offset in Hz, or nothing when no line stood out.
  std::optional<double> Take();
  // Starts a new decision from no samples.
  void Restart();
  // Peak over mean of the last decision.
  double LastRatio() const { return lastRatio; }

 private:
  void Decide();

  AcquisitionSettings settings;
  unsigned frames;
  size_t size;
  Sample* input;
  Sample* output;
  fftplan plan;
  std::vector<float> power;
  size_t filled = 0;
  unsigned framesDone = 0;
  bool ready = false;
  std::optional<double> result;
  double lastRatio = 0;
};

}  // namespace Phasor
