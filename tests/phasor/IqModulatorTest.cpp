// The transmit side the demodulator tests stand on: its level, noise,
// carrier, clock, fade and leading noise are what they claim.
#include "simulator/IqModulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "SymbolCheck.h"

namespace {

double MeanPower(const std::vector<std::complex<float>>& x, size_t from, size_t to) {
  double p = 0;
  for (size_t k = from; k < to; ++k) p += std::norm(x[k]);
  return p / double(to - from);
}

// Unit power at 0 dB, and the level in dB otherwise.
TEST(IqModulator, SignalPowerFollowsTheLevel) {
  for (const double level : {0.0, -20.0, 6.0}) {
    sim::IqOptions o;
    o.levelDb = level;
    const auto iq = phasortest::Modulate(o, phasortest::RandomBits(40000));
    EXPECT_NEAR(10 * std::log10(MeanPower(iq, 1000, iq.size() - 1000)), level, 0.1) << level;
  }
}

// Noise only (no symbols but a leading stretch): its variance per sample is
// (sampleRate / symbolRate) / (Es/N0), and Eb/N0 means Es/N0 + 3.01 dB.
TEST(IqModulator, NoiseFromEsN0AndEbN0) {
  struct Case {
    double esN0, ebN0, expectedEsN0;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case c : {Case{3.0, inf, 3.0}, Case{inf, 6.0, 6.0 - 3.0103}, Case{0.0, 10.0, 0.0}}) {
    sim::IqOptions o;
    o.sampleRate = 2.4e6;
    o.esN0Db = c.esN0;
    o.ebN0Db = c.ebN0;
    o.leadingNoiseSeconds = 0.05;
    const auto iq = phasortest::Modulate(o, {});
    ASSERT_GE(iq.size(), 100000u);
    const double expected = (2.4e6 / 927000.0) / std::pow(10.0, c.expectedEsN0 / 10.0);
    EXPECT_NEAR(MeanPower(iq, 0, 100000) / expected, 1.0, 0.02);
  }
  EXPECT_NEAR(sim::EsN0FromEbN0(6.0), 2.9897, 1e-3);
}

// All-ones symbols make a pure carrier: its phase advances by the carrier
// offset (plus drift), starting from the phase given.
TEST(IqModulator, CarrierOffsetDriftAndPhase) {
  sim::IqOptions o;
  o.sampleRate = 1e6;
  o.symbolRate = 250e3;
  o.carrierHz = 37e3;
  o.driftHzPerSecond = 2000;  // large, to be seen in a short stretch
  o.phaseRadians = 0.5;
  const std::vector<uint8_t> ones(100000, 1);
  const auto iq = phasortest::Modulate(o, ones);
  for (const size_t n : {size_t(10000), size_t(200000), size_t(390000)}) {
    const double t = double(n) / o.sampleRate;
    const double f = o.carrierHz + o.driftHzPerSecond * t;  // instantaneous frequency
    const double measured = std::arg(iq[n + 1] * std::conj(iq[n])) * o.sampleRate / (2 * std::numbers::pi);
    EXPECT_NEAR(measured, f, 5.0) << n;
  }
  const double phase = o.phaseRadians + 2 * std::numbers::pi * (o.carrierHz * 1e-2 + 0.5 * o.driftHzPerSecond * 1e-4);
  EXPECT_NEAR(std::remainder(std::arg(iq[10000]) - phase, 2 * std::numbers::pi), 0.0, 0.01);
}

// A sample clock fast by ppm puts more samples in the same signal.
TEST(IqModulator, SampleClockError) {
  const auto bits = phasortest::RandomBits(200000);
  sim::IqOptions o;
  o.sampleRate = 2.4e6;
  const size_t nominal = phasortest::Modulate(o, bits).size();
  o.clockPpm = 100;
  const size_t fast = phasortest::Modulate(o, bits).size();
  EXPECT_NEAR(double(fast) / double(nominal) - 1.0, 100e-6, 5e-6);
}

// Leading noise: noise alone first; a fade: the signal alone drops.
TEST(IqModulator, LeadingNoiseAndFade) {
  sim::IqOptions o;
  o.sampleRate = 200e3;
  o.symbolRate = 80e3;
  o.esN0Db = 20;
  o.leadingNoiseSeconds = 0.1;
  o.fadeStartSeconds = 0.3;
  o.fadeSeconds = 0.1;
  o.fadeDb = 20;
  const auto iq = phasortest::Modulate(o, phasortest::RandomBits(40000));
  const double noise = (200e3 / 80e3) / 100.0;
  EXPECT_NEAR(MeanPower(iq, 0, 19000) / noise, 1.0, 0.05);
  EXPECT_NEAR(MeanPower(iq, 22000, 58000), 1.0 + noise, 0.03);
  EXPECT_NEAR(MeanPower(iq, 61000, 79000) / (0.01 + noise), 1.0, 0.05);
  EXPECT_NEAR(MeanPower(iq, 81000, 99000), 1.0 + noise, 0.03);
}

// The stream comes out the same however the symbols are handed in.
TEST(IqModulator, PiecesGiveTheSameSamples) {
  const auto bits = phasortest::RandomBits(30000);
  sim::IqOptions o;
  o.esN0Db = 5;
  o.carrierHz = 1234;
  const auto whole = phasortest::Modulate(o, bits);
  sim::IqModulator modulator(o);
  std::vector<std::complex<float>> pieces;
  for (size_t at = 0; at < bits.size(); at += 777)
    modulator.ModulateHard(bits.data() + at, std::min<size_t>(777, bits.size() - at), pieces);
  modulator.Finish(pieces);
  EXPECT_EQ(pieces, whole);
}

}  // namespace
