#include "Phasor/DcBlocker.h"

namespace Phasor {

namespace {
constexpr float kLargest = 1e6f;
}  // namespace

DcBlocker::DcBlocker(float step_) : step(step_) {}

void DcBlocker::Process(const Sample* in, Sample* out, size_t count) {
  if (count == 0) return;
  // As floats, I and Q alternating, with eight running sums (four of each)
  // so that the loop vectorises; comparisons, not branches, for the guard
  // (a NaN is not equal to itself and becomes 0).
  const float* x = reinterpret_cast<const float*>(in);
  float* y = reinterpret_cast<float*>(out);
  const float m[2] = {mean.real(), mean.imag()};
  float sums[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const size_t floats = 2 * count;
  size_t k = 0;
  for (; k + 8 <= floats; k += 8) {
    for (size_t l = 0; l < 8; ++l) {
      float v = x[k + l];
      v = v == v ? v : 0.0f;
      v = v > -kLargest ? v : -kLargest;
      v = v < kLargest ? v : kLargest;
      sums[l] += v;
      y[k + l] = v - m[l & 1];
    }
  }
  for (; k < floats; ++k) {
    float v = x[k];
    v = v == v ? v : 0.0f;
    v = v > -kLargest ? v : -kLargest;
    v = v < kLargest ? v : kLargest;
    sums[k & 1] += v;
    y[k] = v - m[k & 1];
  }
  const float si = (sums[0] + sums[2]) + (sums[4] + sums[6]);
  const float sq = (sums[1] + sums[3]) + (sums[5] + sums[7]);
  const float inverse = 1.0f / float(count);
  mean += step * (Sample(si * inverse, sq * inverse) - mean);
}

}  // namespace Phasor
