#pragma once
// Helpers for the demodulator's tests: the channel symbols a test sends,
// the signal that carries them, and a comparison of the soft symbols that
// come back against them, with the delay and the phase ambiguity found
// first.
#include <cmath>
#include <complex>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "Phasor/Phasor.h"
#include "simulator/IqModulator.h"

namespace phasortest {

inline std::vector<uint8_t> RandomBits(size_t n, uint32_t seed = 3) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bits(n);
  for (auto& b : bits) b = static_cast<uint8_t>(random() & 1u);
  return bits;
}

inline std::vector<std::complex<float>> Modulate(const sim::IqOptions& o, const std::vector<uint8_t>& bits) {
  sim::IqModulator modulator(o);
  std::vector<std::complex<float>> iq;
  modulator.ModulateHard(bits.data(), bits.size(), iq);
  modulator.Finish(iq);
  return iq;
}

inline std::vector<uint8_t> Demodulate(const Phasor::Config& c, const std::vector<std::complex<float>>& iq,
                                       Phasor::Status* status = nullptr) {
  Phasor::Phasor demodulator(c);
  std::vector<uint8_t> soft;
  demodulator.Process(iq.data(), iq.size(), soft);
  if (status) *status = demodulator.GetStatus();
  return soft;
}

// Received symbol j carries sent symbol j - lag, inverted or not.
struct Alignment {
  long lag = 0;
  bool inverted = false;
};

// Finds the lag (within +/-maxLag of `guess`) at which `window` received
// symbols from `at` on agree best with the sent bits.
inline std::optional<Alignment> Align(const std::vector<uint8_t>& soft, const std::vector<uint8_t>& bits,
                                      size_t at, size_t window = 512, long guess = 0, long maxLag = 400) {
  double best = 0;
  Alignment found;
  for (long lag = guess - maxLag; lag <= guess + maxLag; ++lag) {
    double sum = 0;
    for (size_t j = at; j < at + window && j < soft.size(); ++j) {
      const long k = long(j) - lag;
      if (k < 0 || k >= long(bits.size())) continue;
      sum += (double(soft[j]) - 128.0) * (bits[size_t(k)] ? 1.0 : -1.0);
    }
    if (std::fabs(sum) > std::fabs(best)) {
      best = sum;
      found = {lag, sum < 0};
    }
  }
  // A true alignment agrees on most symbols even at 0 dB; chance stays near 0.
  const double perfect = 32.0 * double(window);
  if (std::fabs(best) < 0.3 * perfect) return std::nullopt;
  return found;
}

// Symbol error rate of received symbols [from, to) under `a`.
inline double ErrorRate(const std::vector<uint8_t>& soft, const std::vector<uint8_t>& bits, const Alignment& a,
                        size_t from, size_t to) {
  size_t errors = 0, counted = 0;
  for (size_t j = from; j < to && j < soft.size(); ++j) {
    const long k = long(j) - a.lag;
    if (k < 0 || k >= long(bits.size())) continue;
    const bool one = soft[j] >= 128;
    errors += (one != (bits[size_t(k)] != 0)) != a.inverted ? 1 : 0;
    ++counted;
  }
  return counted ? double(errors) / double(counted) : 1.0;
}

// The coherent BPSK bound Q(sqrt(2 Es/N0)).
inline double Bound(double esN0Db) { return 0.5 * std::erfc(std::sqrt(std::pow(10.0, esN0Db / 10.0))); }

// Es/N0 at which the bound gives `rate`.
inline double EsN0ForRate(double rate) {
  double lo = -10, hi = 15;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (Bound(mid) > rate ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

}  // namespace phasortest
