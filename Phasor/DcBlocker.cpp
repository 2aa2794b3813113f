#include "Phasor/DcBlocker.h"

#include <cstdint>
#include <cstring>

namespace Phasor {

namespace {
constexpr float kLargest = 1e6f;
}  // namespace

DcBlocker::DcBlocker(float step_) : step(step_) {}

namespace {
typedef float v4 __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

// Four floats guarded at once with masks, no branches: NaN (unequal to
// itself) to 0, then clamped to +/-kLargest (infinities included).
inline v4 Guard(v4 v) {
  const v4 high = {kLargest, kLargest, kLargest, kLargest};
  const v4 low = -high;
  v = (v4)((v4i)v & (v == v));
  const v4i above = v > high, below = v < low;
  v = (v4)(((v4i)v & ~above) | ((v4i)high & above));
  return (v4)(((v4i)v & ~below) | ((v4i)low & below));
}

inline float Guard(float v) {
  v = v == v ? v : 0.0f;
  v = v > -kLargest ? v : -kLargest;
  return v < kLargest ? v : kLargest;
}
}  // namespace

void DcBlocker::Process(const Sample* in, Sample* out, size_t count) {
  if (count == 0) return;
  // As floats, I and Q alternating, four at a time: two running sums of
  // each, in vector lanes.
  const float* x = reinterpret_cast<const float*>(in);
  float* y = reinterpret_cast<float*>(out);
  const v4 m = {mean.real(), mean.imag(), mean.real(), mean.imag()};
  v4 sums = {0, 0, 0, 0};
  const size_t floats = 2 * count;
  size_t k = 0;
  for (; k + 4 <= floats; k += 4) {
    v4 v;
    std::memcpy(&v, x + k, 16);
    v = Guard(v);
    sums += v;
    const v4 r = v - m;
    std::memcpy(y + k, &r, 16);
  }
  float si = sums[0] + sums[2], sq = sums[1] + sums[3];
  for (; k < floats; k += 2) {  // an odd count leaves one sample
    const float i = Guard(x[k]), q = Guard(x[k + 1]);
    si += i;
    sq += q;
    y[k] = i - m[0];
    y[k + 1] = q - m[1];
  }
  const float inverse = 1.0f / float(count);
  mean += step * (Sample(si * inverse, sq * inverse) - mean);
}

}  // namespace Phasor
