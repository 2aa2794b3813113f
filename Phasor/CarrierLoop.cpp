#include "Phasor/CarrierLoop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Phasor {

namespace {
constexpr float kPowerStep = 1.0f / 512.0f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
}  // namespace

CarrierLoop::CarrierLoop(const CarrierLoopSettings& s) : settings(s) {
  SetBandwidth(s.phaseBandwidth, s.frequencyGain);
}

void CarrierLoop::SetBandwidth(float phaseBandwidth, float frequencyGain) {
  settings.phaseBandwidth = phaseBandwidth;
  settings.frequencyGain = frequencyGain;
  // Second-order loop, damping 1/sqrt(2): natural frequency from the noise
  // bandwidth Bn T = wn T (zeta + 1/(4 zeta)) / 2.
  const float zeta = std::numbers::sqrt2_v<float> / 2.0f;
  const float wn = 2.0f * phaseBandwidth / (zeta + 1.0f / (4.0f * zeta));
  k1 = 2.0f * zeta * wn;
  k2 = wn * wn;
}

void CarrierLoop::Reset() {
  phase = 0;
  frequency = 0;
  power = 1;
  previousSquare = Sample(0, 0);
}

void CarrierLoop::Process(Sample* symbols, size_t count) {
  float th = phase, w = frequency, p = power;
  Sample prev = previousSquare;
  const float fllGain = settings.frequencyGain, limit = settings.maxFrequency;
  for (size_t n = 0; n < count; ++n) {
    const Sample x = symbols[n];
    const float c = std::cos(th), s = std::sin(th);
    // x * exp(-j th)
    const float i = x.real() * c + x.imag() * s;
    const float q = x.imag() * c - x.real() * s;
    p += kPowerStep * (i * i + q * q - p);
    const float norm = 1.0f / std::sqrt(std::max(p, 1e-20f));
    const float in = i * norm, qn = q * norm;
    symbols[n] = Sample(in, qn);

    // Phase error of the decision: the quadrature part, sign-corrected.
    const float phaseError = std::clamp(in >= 0.0f ? qn : -qn, -1.0f, 1.0f);
    // Frequency error: the squared symbols lose the modulation; their
    // rotation from one symbol to the next is twice the residual frequency.
    const Sample sq(in * in - qn * qn, 2.0f * in * qn);
    const float cross = sq.imag() * prev.real() - sq.real() * prev.imag();
    prev = sq;
    const float frequencyError = std::clamp(0.5f * cross, -1.0f, 1.0f);

    w += k2 * phaseError + fllGain * frequencyError;
    w = std::clamp(w, -limit, limit);
    th += w + k1 * phaseError;
    if (th > kTwoPi) th -= kTwoPi;
    if (th < -kTwoPi) th += kTwoPi;
  }
  phase = th;
  frequency = w;
  power = p;
  previousSquare = prev;
}

}  // namespace Phasor
