#include "Phasor/DcBlocker.h"

#include <cmath>

namespace Phasor {

namespace {
constexpr float kLargest = 1e6f;

float Guard(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return std::fmax(-kLargest, std::fmin(kLargest, v));
}
}  // namespace

DcBlocker::DcBlocker(float bandwidth_) : bandwidth(bandwidth_) {}

void DcBlocker::Process(const Sample* in, Sample* out, size_t count) {
  // The mean is kept in double: a float accumulator with so small a step
  // would stop moving once it nears the DC level.
  double mi = meanI, mq = meanQ;
  const double b = bandwidth;
  for (size_t n = 0; n < count; ++n) {
    const float i = Guard(in[n].real()), q = Guard(in[n].imag());
    mi += b * (i - mi);
    mq += b * (q - mq);
    out[n] = Sample(i - float(mi), q - float(mq));
  }
  meanI = mi;
  meanQ = mq;
}

}  // namespace Phasor
