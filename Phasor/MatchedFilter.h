#pragma once
// The receive filter matched to the transmitter's root-raised-cosine pulse,
// evaluated straight from the SDR's samples at any instant: a bank of
// `phases` + 1 filters at the input rate (any number of samples per
// symbol), each delayed by a fraction of a sample, so that the clock
// recovery reads the filter's output at the symbol instants it chooses
// without first resampling. The RRC is liquid's design
// (liquid_firdes_prototype), sampled finely and read between points.
//
// Scaled so that a pulse of unit power per sample gives a peak of 1.
#include <cstddef>
#include <cstring>
#include <vector>

#include "Phasor/Liquid.h"

namespace Phasor {

class MatchedFilter {
 public:
  MatchedFilter(double samplesPerSymbol, float alpha, unsigned delaySymbols = 3, unsigned phases = 64);

  unsigned Length() const { return length; }  // taps per phase, a multiple of 8
  unsigned Phases() const { return phases; }
  // Delay from a sample's time to the peak of its pulse at the output, in samples.
  double DelaySamples() const { return delay; }

  // The output at time n0 + phase / Phases(), where `window` holds the
  // Length() samples that end at sample n0 (window[Length() - 1] is x[n0]).
  Sample Apply(const Sample* window, unsigned phase) const {
    typedef float v4 __attribute__((vector_size(16)));
    const float* t = taps.data() + size_t(phase) * 2 * length;
    const float* x = reinterpret_cast<const float*>(window);
    // Four running vectors of four sums: sum l of the reference is lane
    // l % 4 of vector l / 4.
    v4 a[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (unsigned k = 0; k < 2 * length; k += 16) {
      for (unsigned v = 0; v < 4; ++v) {
        v4 xv, tv;
        std::memcpy(&xv, x + k + 4 * v, 16);
        std::memcpy(&tv, t + k + 4 * v, 16);
        a[v] += xv * tv;
      }
    }
    const v4 s = (a[0] + a[1]) + (a[2] + a[3]);
    return {s[0] + s[2], s[1] + s[3]};
  }
  // The taps of one phase as Apply reads them (2 x Length() floats), for the
  // AVX2 path of the clock recovery.
  const float* PhaseTaps(unsigned phase) const { return taps.data() + size_t(phase) * 2 * length; }
  // The same, one tap at a time in plain C++: the reference Apply must equal.
  Sample ApplyReference(const Sample* window, unsigned phase) const;

 private:
  unsigned length;
  unsigned phases;
  double delay;
  // Per phase, 2 x length floats: each tap twice, for the real and the
  // imaginary part of the interleaved samples.
  std::vector<float> taps;
};

}  // namespace Phasor
