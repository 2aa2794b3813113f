#include "Phasor/ClockRecovery.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <numbers>

#include "cpu/CpuFeatures.h"

namespace Phasor {

namespace {
constexpr float kPowerStep = 1.0f / 1024.0f;
constexpr double kMaxRate = 2e-3;  // as in the loop

}  // namespace

ClockRecovery::ClockRecovery(double sps, float alpha, float loopBandwidth)
    : filter(sps, alpha), nominal(sps), avx2(cpu::HasAvx2()) {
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
  const size_t produced = avx2 ? RunAvx2(end, out) : RunPortable(end, out);
  // The error's scale: the outputs' mean power, once per block.
  float p = power;
  for (size_t k = 0; k < produced; ++k) p += kPowerStep * (std::norm(out[k]) - p);
  power = p;
  // Keep the last `kept` samples; times move with them.
  const size_t drop = history.size() - kept;
  std::copy(history.end() - long(kept), history.end(), history.begin());
  history.resize(kept);
  next -= double(drop);
  return produced;
}

size_t ClockRecovery::RunPortable(double end, Sample* out)
#define PHASOR_APPLY(window, phase) filter.Apply(window, phase)
#include "Phasor/ClockRecoveryLoop.inc"
#undef PHASOR_APPLY

}  // namespace Phasor
