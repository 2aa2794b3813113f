/*
 * Turns blocks of I/Q samples into a smoothed power spectrum. Add windows a few stretches of each
 * block, transforms them with Fft and blends the bin powers into a running average, which PowerDb
 * reorders and converts to dB.
 */
#include "lritrx/monitor/BandPowerAverage.h"

#include <cmath>
#include <numbers>

namespace lritrx {

void Fft(std::vector<std::complex<float>>& x) {
  const size_t n = x.size();
  // `j` follows `i` with its bits reversed; for n = 8 it runs 4, 2, 6, 1, 5, 3, 7. The test i < j
  // swaps each pair once, not back again.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / double(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1, 0);
      for (size_t k = 0; k < len / 2; ++k) {
        std::complex<float> a = x[i + k], b = x[i + k + len / 2] * std::complex<float>(w);
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
        w *= step;
      }
    }
  }
}

BandPowerAverage::BandPowerAverage(size_t size) : size_(size), window_(size), power_(size, 0.0) {
  for (size_t i = 0; i < size; ++i)
    window_[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size)));
}

void BandPowerAverage::Add(const std::complex<float>* samples, size_t count) {
  constexpr int kMostPerCall = 4;
  constexpr double kForget = 0.05;  // about the last 20 FFTs count
  for (int taken = 0; taken < kMostPerCall && count >= size_; ++taken) {
    work_.assign(samples, samples + size_);
    for (size_t i = 0; i < size_; ++i) work_[i] *= window_[i];
    Fft(work_);
    // The first FFT counts in full, so the average does not have to climb from zero.
    const double weight = added_ == 0 ? 1.0 : kForget;
    for (size_t i = 0; i < size_; ++i)
      power_[i] = (1 - weight) * power_[i] + weight * double(std::norm(work_[i]));
    ++added_;
    // Spread the FFTs over the block rather than taking its start only.
    size_t stride = std::max(size_, count / kMostPerCall);
    // The stride is worked out anew from what is left: with 10000 samples and size 1024 the FFTs
    // start at 0, 2500, 4375 and 5781.
    if (stride >= count) break;
    samples += stride;
    count -= stride;
  }
}

std::vector<float> BandPowerAverage::PowerDb() const {
  if (added_ == 0) return {};
  std::vector<float> db(size_);
  for (size_t i = 0; i < size_; ++i) {
    // With 1024 bins, output 0 reads bin 512 and output 512 reads bin 0, the zero frequency.
    double p = power_[(i + size_ / 2) % size_];
    db[i] = float(10 * std::log10(p / double(size_) + 1e-20));
  }
  return db;
}

}  // namespace lritrx
