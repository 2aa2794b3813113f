/*
 * Keeps running powers of the in-phase and quadrature parts, switches the lock state on their
 * balance, and derives the metric, Es/N0 and amplitude from them.
 */
#include "Phasor/LockDetector.h"

#include <algorithm>
#include <cmath>

namespace Phasor {

LockDetector::LockDetector(const LockSettings& s) : settings(s), step(1.0f / s.averagingSymbols) {}

void LockDetector::Reset() { *this = LockDetector(settings); }

void LockDetector::Process(const Sample* symbols, size_t count) {
  float pi = powerI, pq = powerQ;
  const float a = step;
  // With the default thresholds a metric of 0.2 keeps a lock (above 0.15) but does not start one
  // (not above 0.3).
  const float on = settings.lockMetric, off = settings.unlockMetric;
  for (size_t n = 0; n < count; ++n) {
    const float i = symbols[n].real(), q = symbols[n].imag();
    pi += a * (i * i - pi);
    pq += a * (q * q - pq);
    const float total = pi + pq;
    const float difference = pi - pq;
    // Compare without dividing: metric > t  <=>  difference > t * total.
    const bool now = locked ? difference > off * total : difference > on * total;
    ++seen;
    ++inState;
    contrary = now != locked ? contrary + 1 : 0;
    if (contrary >= settings.holdSymbols) {
      locked = now;
      contrary = 0;
      inState = 0;
      if (locked && firstLock < 0) firstLock = static_cast<int64_t>(seen);
      if (!locked) ++losses;
    }
  }
  powerI = pi;
  powerQ = pq;
}

float LockDetector::Metric() const {
  const float total = powerI + powerQ;
  return total > 0 ? (powerI - powerQ) / total : 0.0f;
}

double LockDetector::EsN0Db() const {
  // The floors keep the logarithm finite: equal powers of 0.5 give 1e-12 over 1, or -120 dB.
  const double signal = std::max(double(powerI) - double(powerQ), 1e-12);
  const double noise = std::max(2.0 * double(powerQ), 1e-12);
  return 10.0 * std::log10(signal / noise);
}

float LockDetector::Amplitude() const {
  // Equal powers of 0.5 leave a difference of 0; the floor of a tenth of the total then gives
  // about 0.32.
  const float signal = std::max(powerI - powerQ, 0.1f * (powerI + powerQ));
  return std::sqrt(std::max(signal, 1e-12f));
}

}  // namespace Phasor
