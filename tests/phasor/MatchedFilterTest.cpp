#include "Phasor/MatchedFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "simulator/IqModulator.h"

namespace {

using Phasor::Sample;

// The vector path and the plain reference give the same bits, for every
// phase and several filter lengths.
TEST(MatchedFilter, VectorPathEqualsReference) {
  std::mt19937 random(1);
  std::normal_distribution<float> g;
  for (const double sps : {2.0, 2.589, 6.47, 20.4}) {
    SCOPED_TRACE(sps);
    Phasor::MatchedFilter filter(sps, 0.3f);
    ASSERT_EQ(filter.Length() % 8, 0u);
    std::vector<Sample> window(filter.Length());
    for (unsigned p = 0; p <= filter.Phases(); ++p) {
      for (auto& s : window) s = Sample(g(random), g(random));
      const Sample a = filter.Apply(window.data(), p), b = filter.ApplyReference(window.data(), p);
      ASSERT_EQ(a.real(), b.real()) << p;
      ASSERT_EQ(a.imag(), b.imag()) << p;
    }
  }
}

// One symbol through the transmitter's pulse: the filter's output peaks at 1
// at the pulse's centre, and is near zero one and two symbols either side
// (a root-raised-cosine pair is a Nyquist pulse).
TEST(MatchedFilter, PeaksAtOneWithoutIntersymbolInterference) {
  for (const double sps : {2.589, 3.1, 6.47}) {
    SCOPED_TRACE(sps);
    sim::IqOptions o;
    o.symbolRate = 1.0;
    o.sampleRate = sps;
    std::vector<uint8_t> soft(40, 128);  // nothing ...
    soft[20] = 160;                      // ... but one +1 symbol
    sim::IqModulator modulator(o);
    std::vector<std::complex<float>> iq;
    modulator.ModulateSoft(soft.data(), soft.size(), iq);
    modulator.Finish(iq);
    Phasor::MatchedFilter filter(sps, 0.3f);
    // The pulse peaks at stream time SymbolTime(20), i.e. sample SymbolTime * sps.
    const double peak = modulator.SymbolTime(20) * sps;
    auto at = [&](double t) {  // output whose window ends so that its centre is at t
      const double end = t + filter.DelaySamples();
      const size_t whole = size_t(end);
      const unsigned phase = unsigned(std::lrint((end - double(whole)) * filter.Phases()));
      return filter.Apply(iq.data() + whole + 1 - filter.Length(), phase);
    };
    EXPECT_NEAR(at(peak).real(), 1.0, 0.02);
    EXPECT_NEAR(at(peak).imag(), 0.0, 1e-6);
    for (int k : {-2, -1, 1, 2}) EXPECT_LT(std::abs(at(peak + k * sps)), 0.03) << k;
    EXPECT_GT(at(peak + 0.5 * sps).real(), 0.3);  // between symbols the pulse is still there
  }
}

}  // namespace
