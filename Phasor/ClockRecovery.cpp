#include "Phasor/ClockRecovery.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Phasor {

namespace {
constexpr float kPowerStep = 1.0f / 1024.0f;
constexpr double kMaxRate = 2e-3;  // 2000 ppm: far beyond any SDR clock
}  // namespace

ClockRecovery::ClockRecovery(double sps, float alpha, float loopBandwidth)
    : filter(sps, alpha), nominal(sps) {
  history.assign(Kept(), Sample(0, 0));
  next = double(Kept()) + nominal;
  SetLoopBandwidth(loopBandwidth);
}

void ClockRecovery::SetLoopBandwidth(float bandwidth) {
  // Second-order loop, damping 1/sqrt(2). The Gardner error of a unit
  // constellation has a slope of about 2 per symbol of timing error
  // (roll-off 0.3 makes it smaller; the loop's bandwidth is not critical).
  const float zeta = std::numbers::sqrt2_v<float> / 2.0f;
  const float wn = 2.0f * bandwidth / (zeta + 1.0f / (4.0f * zeta));
  const float slope = 2.0f;
  k1 = 2.0f * zeta * wn / slope;
  k2 = wn * wn / slope;
}

size_t ClockRecovery::MaxOutput(size_t count) const {
  return size_t(double(count) / (nominal * (1.0 - kMaxRate))) + 2;
}


size_t ClockRecovery::Process(const Sample* in, size_t count, Sample* out) {
  const size_t kept = Kept();
  history.resize(kept + count);
  std::copy(in, in + count, history.begin() + long(kept));
  const double end = double(history.size());  // a window may end at any sample before
  size_t produced = 0;
  double t = next;
  float e = lastError;
  const float inversePower = 1.0f / std::max(power, 1e-20f);
  while (t < end) {
    // The error of one symbol moves the instant after the next: the filter
    // reads for a symbol do not wait for the previous symbol's error.
    const double period = nominal * (1.0 + rate);
    const double following = t + period - double(k1 * e) * nominal;
    rate = std::clamp(rate - double(k2 * e), -kMaxRate, kMaxRate);
    const Sample y = At(t);
    const Sample mid = At(t - 0.5 * period);
    // Gardner: positive when the symbol instant is late.
    const Sample d = y - previous;
    const float raw = mid.real() * d.real() + mid.imag() * d.imag();
    // Limited to +/-1 by comparisons that compile to minss/maxss: the data
    // would defeat a branch.
    e = raw * inversePower;
    e = e > -1.0f ? e : -1.0f;
    e = e < 1.0f ? e : 1.0f;
    out[produced++] = y;
    previous = y;
    t = following;
  }
  // The error's scale: the outputs' mean power, once per block.
  float p = power;
  for (size_t k = 0; k < produced; ++k) p += kPowerStep * (std::norm(out[k]) - p);
  power = p;
  lastError = e;
  // Keep the last `kept` samples; times move with them.
  const size_t drop = history.size() - kept;
  std::copy(history.end() - long(kept), history.end(), history.begin());
  history.resize(kept);
  next = t - double(drop);
  return produced;
}

}  // namespace Phasor
