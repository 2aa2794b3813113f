#include "Phasor/CarrierLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Phasor::Sample;

// Unit symbols of a known pattern turned by a phase and a residual
// frequency, with some noise: once settled the loop has the frequency and
// puts the symbols back on the real axis (up to the BPSK ambiguity).
TEST(CarrierLoop, LocksPhaseAndFrequency) {
  struct Case {
    float frequency;  // radians per symbol
    float phase;
  };
  for (const Case c : {Case{0.0f, 1.0f}, Case{2e-3f, -2.5f}, Case{-4e-3f, 0.3f}}) {
    SCOPED_TRACE(c.frequency);
    std::mt19937 random(2);
    std::normal_distribution<float> noise(0.0f, 0.15f);
    std::vector<Sample> symbols(40000);
    std::vector<int> sent(symbols.size());
    for (size_t k = 0; k < symbols.size(); ++k) {
      sent[k] = (k * 7 + k / 3) % 5 < 2 ? 1 : -1;  // a fixed, unbalanced pattern
      symbols[k] = float(sent[k]) * std::polar(1.0f, c.phase + c.frequency * float(k)) +
                   Sample(noise(random), noise(random));
    }
    Phasor::CarrierLoop loop;
    for (size_t at = 0; at < symbols.size(); at += 333)
      loop.Process(symbols.data() + at, std::min<size_t>(333, symbols.size() - at));
    EXPECT_NEAR(loop.Frequency(), c.frequency, 2e-4f);
    // The last half: all on the real axis, one sign for the whole stretch.
    const size_t from = symbols.size() / 2;
    const int flip = symbols[from].real() * float(sent[from]) > 0 ? 1 : -1;
    size_t wrong = 0;
    double quadrature = 0;
    for (size_t k = from; k < symbols.size(); ++k) {
      wrong += (symbols[k].real() * float(sent[k] * flip) > 0) ? 0 : 1;
      quadrature += double(symbols[k].imag()) * symbols[k].imag();
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_LT(quadrature / double(symbols.size() - from), 0.03);  // noise 0.0225 and a little jitter
  }
}

// Frequency handed to an upstream mixer leaves the loop with the rest.
TEST(CarrierLoop, TakeFrequencyMovesItOut) {
  Phasor::CarrierLoop loop;
  std::vector<Sample> symbols(20000);
  for (size_t k = 0; k < symbols.size(); ++k) symbols[k] = std::polar(1.0f, 3e-3f * float(k));
  loop.Process(symbols.data(), symbols.size());
  const float before = loop.Frequency();
  loop.TakeFrequency(before);
  EXPECT_NEAR(before, 3e-3f, 1e-4f);
  EXPECT_EQ(loop.Frequency(), 0.0f);
}

}  // namespace
