#include "Phasor/CarrierLoop.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Phasor {

CarrierLoop::CarrierLoop(const CarrierLoopSettings& s) : settings(s) {
  SetBandwidth(s.phaseBandwidth);
}

void CarrierLoop::SetBandwidth(float phaseBandwidth) {
  settings.phaseBandwidth = phaseBandwidth;
  // Second-order loop, damping 1/sqrt(2): natural frequency from the noise
  // bandwidth Bn T = wn T (zeta + 1/(4 zeta)) / 2.
  const float zeta = std::numbers::sqrt2_v<float> / 2.0f;
  const float wn = 2.0f * phaseBandwidth / (zeta + 1.0f / (4.0f * zeta));
  k1 = 2.0f * zeta * wn;
  k2 = wn * wn;
}

void CarrierLoop::Reset() {
  rotator = Sample(1, 0);
  frequency = 0;
  lastError = 0;
}

namespace {
// exp(-j d) for the small angles a loop turns by per step, to third order.
inline void Turn(float d, float& c, float& s) {
  c = 1.0f - 0.5f * d * d;
  s = d - d * d * d * (1.0f / 6.0f);
}

// To +/-1 without branches: the data decide the sign, which no branch
// predictor can guess.
// (Comparisons the compiler turns into minss/maxss; std::fmin and fmax are
// calls, for their NaN rules.)
inline float Limit(float v) {
  v = v > -1.0f ? v : -1.0f;
  return v < 1.0f ? v : 1.0f;
}
}  // namespace

void CarrierLoop::Process(Sample* symbols, size_t count) {
  // Four symbols at a time: each group is turned by the rotator and its
  // frequency steps, its errors summed; the sums steer the loop from the
  // group after the next on. With that delay (some symbols, nothing at
  // these bandwidths) no symbol waits for the errors before it, and the
  // processor overlaps the groups.
  float rr = rotator.real(), ri = rotator.imag(), w = frequency;
  float pending = lastError;  // error sum of the last group, not yet applied
  const float limit = settings.maxFrequency;
  for (size_t n = 0; n < count; n += 4) {
    const size_t group = std::min<size_t>(4, count - n);
    // Rotators of the group's symbols: r, r z, r z^2, r z^3 with z = exp(-j w).
    float zc, zs;
    Turn(w, zc, zs);
    const float z2c = zc * zc - zs * zs, z2s = 2.0f * zc * zs;
    const float z3c = z2c * zc - z2s * zs, z3s = z2c * zs + z2s * zc;
    const float rc[4] = {rr, rr * zc + ri * zs, rr * z2c + ri * z2s, rr * z3c + ri * z3s};
    const float rs[4] = {ri, ri * zc - rr * zs, ri * z2c - rr * z2s, ri * z3c - rr * z3s};
    float phaseSum = 0;
    for (size_t k = 0; k < group; ++k) {
      const Sample x = symbols[n + k];
      const float i = x.real() * rc[k] - x.imag() * rs[k];
      const float q = x.real() * rs[k] + x.imag() * rc[k];
      symbols[n + k] = Sample(i, q);
      // Phase error of the decision: the quadrature part, sign-corrected.
      phaseSum += Limit(std::copysign(1.0f, i) * q);
    }
    // Step the rotator past the group: by `group` steps of w, and by the
    // proportional correction of the previous group's errors.
    const float d = float(group) * w + k1 * pending;
    float dc, ds;
    Turn(d, dc, ds);
    const float nr = rr * dc + ri * ds;
    const float ni = ri * dc - rr * ds;
    const float fix = 1.5f - 0.5f * (nr * nr + ni * ni);
    rr = nr * fix;
    ri = ni * fix;
    w = std::clamp(w + k2 * pending, -limit, limit);
    pending = phaseSum;
  }
  rotator = Sample(rr, ri);
  frequency = w;
  lastError = pending;
}

}  // namespace Phasor
