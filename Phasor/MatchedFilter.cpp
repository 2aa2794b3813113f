#include "Phasor/MatchedFilter.h"

#include <cmath>

#include "Phasor/Liquid.h"

namespace Phasor {

std::vector<float> MatchedFilter::Taps() const {
  const unsigned rate = samplesPerSymbol * phases;
  std::vector<float> h(2 * rate * delaySymbols + 1);
  liquid_firdes_prototype(LIQUID_FIRFILT_RRC, rate, delaySymbols, alpha, 0.0f, h.data());
  // A transmitted pulse of unit power per sample has energy k over its k
  // samples per symbol; a branch that peaks at 1 on it has energy 1/k, so
  // the whole bank, `phases` such branches, has phases/k.
  double energy = 0;
  for (float v : h) energy += double(v) * v;
  const float scale = static_cast<float>(std::sqrt(double(phases) / (double(samplesPerSymbol) * energy)));
  for (float& v : h) v *= scale;
  return h;
}

}  // namespace Phasor
