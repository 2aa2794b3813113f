#include "Phasor/MatchedFilter.h"

#include <cmath>

namespace Phasor {

namespace {
constexpr unsigned kPrototypeRate = 512;  // points per symbol of the fine RRC
}

MatchedFilter::MatchedFilter(double sps, float alpha, unsigned delaySymbols, unsigned phases_)
    : phases(phases_) {
  const unsigned raw = static_cast<unsigned>(std::ceil(2.0 * delaySymbols * sps));
  length = (raw + 7) / 8 * 8;
  // Fine prototype: rrc(t) for t = i / kPrototypeRate - delaySymbols.
  std::vector<float> fine(2 * kPrototypeRate * delaySymbols + 1);
  liquid_firdes_prototype(LIQUID_FIRFILT_RRC, kPrototypeRate, delaySymbols, alpha, 0.0f, fine.data());
  // liquid's RRC peaks near 1 - alpha + 4 alpha / pi: unit energy over one
  // symbol's worth of points times the rate. Normalise to unit energy in
  // symbol time.
  double energy = 0;
  for (float v : fine) energy += double(v) * v;
  const double norm = 1.0 / std::sqrt(energy / kPrototypeRate);
  auto rrc = [&](double symbols) {  // unit-energy RRC, 0 outside the span
    const double x = (symbols + delaySymbols) * kPrototypeRate;
    if (x < 0 || x >= double(fine.size() - 1)) return 0.0;
    const size_t i = size_t(x);
    const double f = x - double(i);
    return norm * (fine[i] + f * (fine[i + 1] - fine[i]));
  };
  // Centre the filter in its window: the tap of sample n0 - i at output
  // time n0 + mu is g(i + mu), g peaking at `delay` samples.
  delay = double(length) / 2.0;
  taps.assign(size_t(phases + 1) * 2 * length, 0.0f);
  for (unsigned p = 0; p <= phases; ++p) {
    const double mu = double(p) / double(phases);
    float* t = taps.data() + size_t(p) * 2 * length;
    for (unsigned j = 0; j < length; ++j) {
      const double i = double(length - 1 - j);
      const float v = float(rrc((i + mu - delay) / sps) / sps);
      t[2 * j] = v;
      t[2 * j + 1] = v;
    }
  }
}

Sample MatchedFilter::ApplyReference(const Sample* window, unsigned phase) const {
  const float* t = taps.data() + size_t(phase) * 2 * length;
  // Sixteen running sums in the order Apply keeps them, so both give the
  // same bits.
  float acc[16] = {};
  const float* x = reinterpret_cast<const float*>(window);
  for (unsigned k = 0; k < 2 * length; k += 16)
    for (unsigned l = 0; l < 16; ++l) acc[l] += x[k + l] * t[k + l];
  float lane[4];
  for (unsigned l = 0; l < 4; ++l) lane[l] = (acc[l] + acc[4 + l]) + (acc[8 + l] + acc[12 + l]);
  return {lane[0] + lane[2], lane[1] + lane[3]};
}

}  // namespace Phasor
