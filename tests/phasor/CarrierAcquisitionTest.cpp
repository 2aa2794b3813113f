/*
 * Modulates random bits onto a carrier at a known offset, feeds enough samples for one decision
 * and compares the estimate with that offset. Feed gathers samples, Ready tells that a decision
 * can be made, and Take returns it, empty when no carrier was found. Noise alone must give the
 * empty result.
 */
#include "Phasor/CarrierAcquisition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "SymbolCheck.h"

namespace {

// BPSK at Eb/N0 4 dB (Es/N0 1 dB) with its carrier far off: one decision
// finds it within a few hundred Hz, either side of zero.
TEST(CarrierAcquisition, FindsTheCarrierOfANoisySignal) {
  struct Case {
    double sampleRate, symbolRate, carrierHz;
  };
  for (const Case c : {Case{2.4e6, 927000, 37e3}, Case{2.4e6, 927000, -80e3}, Case{1.25e6, 293883, 37e3},
                       Case{1.25e6, 293883, -99e3}}) {
    SCOPED_TRACE(c.carrierHz);
    SCOPED_TRACE(c.sampleRate);
    sim::IqOptions o;
    o.sampleRate = c.sampleRate;
    o.symbolRate = c.symbolRate;
    o.carrierHz = c.carrierHz;
    o.ebN0Db = 4;
    o.driftHzPerSecond = 20;
    Phasor::AcquisitionSettings s;
    s.sampleRate = c.sampleRate;
    s.searchHz = 100e3;
    Phasor::CarrierAcquisition acquisition(s);
    // Samples divided by samples per symbol gives the symbols needed, 2.4e6 / 927000 being about
    // 2.59 samples each. The 100 extra make sure that the signal fills a whole decision.
    const size_t symbols = size_t(double(acquisition.SamplesPerDecision()) / (c.sampleRate / c.symbolRate)) + 100;
    const auto iq = phasortest::Modulate(o, phasortest::RandomBits(symbols));
    ASSERT_GE(iq.size(), acquisition.SamplesPerDecision());
    acquisition.Feed(iq.data(), iq.size());
    ASSERT_TRUE(acquisition.Ready());
    const auto hz = acquisition.Take();
    ASSERT_TRUE(hz.has_value()) << acquisition.LastRatio();
    EXPECT_NEAR(*hz, c.carrierHz, 300.0);
  }
}

// Noise alone gives no carrier.
TEST(CarrierAcquisition, NoCarrierInNoise) {
  Phasor::AcquisitionSettings s;
  s.sampleRate = 2.4e6;
  Phasor::CarrierAcquisition acquisition(s);
  std::mt19937 random(9);
  std::normal_distribution<float> g;
  // One object serves all five trials, so Ready must become true again after each Take, from
  // exactly one decision's worth of new samples.
  for (int trial = 0; trial < 5; ++trial) {
    std::vector<std::complex<float>> noise(acquisition.SamplesPerDecision());
    for (auto& x : noise) x = {g(random), g(random)};
    acquisition.Feed(noise.data(), noise.size());
    ASSERT_TRUE(acquisition.Ready());
    EXPECT_FALSE(acquisition.Take().has_value()) << acquisition.LastRatio();
  }
}

}  // namespace
