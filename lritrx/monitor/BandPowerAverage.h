#pragma once
// The power spectrum of the input for the operator's plot: Hann-windowed
// FFTs of the samples, averaged with a forgetting factor so that the plot
// shows the recent signal, not the whole pass.
#include <complex>
#include <cstddef>
#include <vector>

namespace lritrx {

// In-place radix-2 FFT; `x.size()` must be a power of two.
void Fft(std::vector<std::complex<float>>& x);

class BandPowerAverage {
 public:
  explicit BandPowerAverage(size_t size = 1024);
  // Takes one FFT from each stretch of `size` samples, at most a few a
  // call: the plot needs no more, and the demodulator's time is dear.
  void Add(const std::complex<float>* samples, size_t count);
  // Power in dB per bin, the most negative frequency first (centred);
  // empty before the first FFT.
  std::vector<float> PowerDb() const;

 private:
  size_t size_;
  std::vector<float> window_;
  std::vector<double> power_;
  size_t added_ = 0;
  std::vector<std::complex<float>> work_;
};

}  // namespace lritrx
