// The whole demodulator on simulated downlinks with the impairments of a
// real one: carrier offsets both ways, drift, sample clock error, level
// steps, a fade, noise before the signal, any block size.
#include "Phasor/Phasor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

#include "SymbolCheck.h"

namespace {

using phasortest::Align;
using phasortest::Bound;
using phasortest::ErrorRate;
using phasortest::EsN0ForRate;

struct Link {
  const char* name;
  double sampleRate, symbolRate, carrierHz, driftHzPerSecond, ppm;
};

sim::IqOptions Options(const Link& l, double esN0Db) {
  sim::IqOptions o;
  o.sampleRate = l.sampleRate;
  o.symbolRate = l.symbolRate;
  o.carrierHz = l.carrierHz;
  o.driftHzPerSecond = l.driftHzPerSecond;
  o.clockPpm = l.ppm;
  o.phaseRadians = 0.9;
  o.esN0Db = esN0Db;
  o.levelDb = -15;
  return o;
}

Phasor::Config ConfigFor(const Link& l) {
  Phasor::Config c;
  c.sampleRate = l.sampleRate;
  c.symbolRate = l.symbolRate;
  return c;
}

// Eb/N0 6 dB (Es/N0 3 dB): locks within a few tens of ms of signal, finds
// the carrier (with its drift) and the clock, and the symbol error rate is
// within 1 dB of the coherent bound.
TEST(Phasor, DemodulatesImpairedLinks) {
  for (const Link& l : {Link{"HRIT 2.4 Msps +37 kHz", 2.4e6, 927000, 37e3, 20, 60},
                        Link{"HRIT 2.4 Msps -80 kHz", 2.4e6, 927000, -80e3, -20, -60},
                        Link{"HRIT 3 Msps", 3e6, 927000, 37e3, 20, 60},
                        Link{"LRIT 1.25 Msps", 1.25e6, 293883, 37e3, 20, 60}}) {
    SCOPED_TRACE(l.name);
    const double esN0 = sim::EsN0FromEbN0(6);
    const size_t n = l.symbolRate > 500e3 ? 200000 : 80000;
    const auto bits = phasortest::RandomBits(n);
    Phasor::Status status;
    const auto soft = phasortest::Demodulate(ConfigFor(l), phasortest::Modulate(Options(l, esN0), bits), &status);
    EXPECT_TRUE(status.locked);
    EXPECT_EQ(status.lockLosses, 0u);
    EXPECT_GT(status.secondsToLock, 0.0);
    EXPECT_LT(status.secondsToLock, 0.05);
    const double seconds = double(n) / l.symbolRate;
    EXPECT_NEAR(status.carrierOffsetHz, l.carrierHz + l.driftHzPerSecond * seconds, 100.0);
    EXPECT_NEAR(status.esN0Db, esN0, 1.0);
    // All symbols but those still in the filter and the last partial block.
    EXPECT_NEAR(double(soft.size()), double(n), 600.0);
    const auto a = Align(soft, bits, soft.size() / 2);
    ASSERT_TRUE(a.has_value());
    const size_t from = size_t(status.secondsToLock * l.symbolRate) + 2000;
    const double rate = ErrorRate(soft, bits, *a, from, soft.size() - 100);
    EXPECT_LT(rate, Bound(esN0 - 1.0)) << "bound " << Bound(esN0);
  }
}

// The symbol error rate against Q(sqrt(2 Es/N0)) from 0 to 6 dB, with the
// offsets above: within 1 dB at every point.
TEST(Phasor, ErrorRateNearTheCoherentBound) {
  const Link l{"HRIT", 2.4e6, 927000, 37e3, 20, 60};
  for (const double esN0 : {0.0, 2.0, 4.0, 6.0}) {
    SCOPED_TRACE(esN0);
    const auto bits = phasortest::RandomBits(150000, uint32_t(esN0) + 11);
    Phasor::Status status;
    const auto soft = phasortest::Demodulate(ConfigFor(l), phasortest::Modulate(Options(l, esN0), bits), &status);
    ASSERT_TRUE(status.locked);
    const auto a = Align(soft, bits, soft.size() / 2);
    ASSERT_TRUE(a.has_value());
    const size_t from = size_t(status.secondsToLock * l.symbolRate) + 2000;
    const double rate = ErrorRate(soft, bits, *a, from, soft.size() - 100);
    EXPECT_GT(EsN0ForRate(rate), esN0 - 1.0) << "rate " << rate << ", bound " << Bound(esN0);
  }
}

// The gain of the SDR steps by 20 dB up, then 20 dB down: no loss of lock,
// no symbol errors beyond the usual.
TEST(Phasor, RidesThroughLevelSteps) {
  const Link l{"HRIT", 2.4e6, 927000, 37e3, 20, 60};
  sim::IqOptions o = Options(l, 6.0);
  o.levelDb = -30;
  o.levelSteps = {{0.08, -10}, {0.16, -30}};
  const auto bits = phasortest::RandomBits(230000);
  Phasor::Status status;
  const auto soft = phasortest::Demodulate(ConfigFor(l), phasortest::Modulate(o, bits), &status);
  EXPECT_TRUE(status.locked);
  EXPECT_EQ(status.lockLosses, 0u);
  const auto a = Align(soft, bits, soft.size() / 2);
  ASSERT_TRUE(a.has_value());
  const size_t from = size_t(status.secondsToLock * l.symbolRate) + 2000;
  EXPECT_LT(ErrorRate(soft, bits, *a, from, soft.size() - 100), Bound(5.0));
}

// A slow link keeps these long stretches short in samples: 100,000
// symbols/s at 260,000 samples/s.
const Link kSlow{"slow", 260e3, 100e3, 8e3, 20, 60};

// A second of noise before the signal: the demodulator keeps searching and
// locks once the signal is there.
TEST(Phasor, LocksAfterASecondOfNoise) {
  sim::IqOptions o = Options(kSlow, 4.0);
  o.leadingNoiseSeconds = 1.0;
  const auto bits = phasortest::RandomBits(60000);
  Phasor::Status status;
  const auto soft = phasortest::Demodulate(ConfigFor(kSlow), phasortest::Modulate(o, bits), &status);
  EXPECT_TRUE(status.locked);
  EXPECT_GT(status.secondsToLock, 1.0);
  EXPECT_LT(status.secondsToLock, 1.1);
  EXPECT_GT(status.searches, 10u);  // it went on looking through the noise
  const auto a = Align(soft, bits, soft.size() - 20000, 512, 100000);
  ASSERT_TRUE(a.has_value());
  const size_t from = size_t(status.secondsToLock * kSlow.symbolRate) + 2000;
  EXPECT_LT(ErrorRate(soft, bits, *a, from, soft.size() - 100), Bound(3.0));
}

// The signal fades by 20 dB for a second: lock goes, and comes back after
// the fade, the symbols after it as good as before.
TEST(Phasor, RegainsLockAfterAFade) {
  sim::IqOptions o = Options(kSlow, 4.0);
  o.fadeStartSeconds = 0.4;
  o.fadeSeconds = 1.0;
  o.fadeDb = 20;
  const auto bits = phasortest::RandomBits(200000);
  Phasor::Phasor demodulator(ConfigFor(kSlow));
  const auto iq = phasortest::Modulate(o, bits);
  std::vector<uint8_t> soft;
  const size_t fadeEnd = size_t(1.4 * kSlow.sampleRate);
  demodulator.Process(iq.data(), fadeEnd, soft);
  const Phasor::Status inFade = demodulator.GetStatus();
  EXPECT_FALSE(inFade.locked);
  EXPECT_EQ(inFade.lockLosses, 1u);
  demodulator.Process(iq.data() + fadeEnd, iq.size() - fadeEnd, soft);
  const Phasor::Status after = demodulator.GetStatus();
  EXPECT_TRUE(after.locked);
  EXPECT_EQ(after.lockLosses, 1u);
  // The last 0.4 s: symbols as they should be.
  const size_t tail = size_t(0.4 * kSlow.symbolRate);
  const auto a = Align(soft, bits, soft.size() - tail / 2);
  ASSERT_TRUE(a.has_value());
  EXPECT_LT(ErrorRate(soft, bits, *a, soft.size() - tail, soft.size() - 100), Bound(3.0));
}

// Blocks of any size give what one block gives, to the byte, and the same
// figures.
TEST(Phasor, BlockSizeDoesNotChangeTheOutput) {
  const Link l{"HRIT", 2.4e6, 927000, -80e3, 20, 60};
  const auto iq = phasortest::Modulate(Options(l, 3.0), phasortest::RandomBits(100000));
  Phasor::Status whole;
  const auto expected = phasortest::Demodulate(ConfigFor(l), iq, &whole);
  ASSERT_TRUE(whole.locked);
  std::mt19937 random(12);
  for (const size_t largest : {1u, 7u, 1000u, 100000u}) {
    SCOPED_TRACE(largest);
    Phasor::Phasor demodulator(ConfigFor(l));
    std::vector<uint8_t> soft;
    for (size_t at = 0; at < iq.size();) {
      const size_t n = std::min<size_t>(iq.size() - at, 1 + random() % largest);
      demodulator.Process(iq.data() + at, n, soft);
      at += n;
    }
    ASSERT_EQ(soft, expected);
    const Phasor::Status s = demodulator.GetStatus();
    EXPECT_EQ(s.symbols, whole.symbols);
    EXPECT_EQ(s.samples, whole.samples);
    EXPECT_EQ(s.carrierOffsetHz, whole.carrierOffsetHz);
    EXPECT_EQ(s.esN0Db, whole.esN0Db);
    EXPECT_EQ(s.secondsToLock, whole.secondsToLock);
  }
}

// Flush hands out the symbols of the last partial block: all that were
// sent, but the few still inside the matched filter.
TEST(Phasor, FlushGivesTheLastSymbols) {
  const Link l{"HRIT", 2.4e6, 927000, 37e3, 20, 60};
  const auto bits = phasortest::RandomBits(50000);
  const auto iq = phasortest::Modulate(Options(l, 6.0), bits);
  Phasor::Phasor demodulator(ConfigFor(l));
  std::vector<uint8_t> soft;
  demodulator.Process(iq.data(), iq.size(), soft);
  const size_t before = soft.size();
  demodulator.Flush(soft);
  EXPECT_GT(soft.size(), before);
  EXPECT_GE(soft.size(), bits.size());  // the modulator's tail covers the filter's delay
  const auto a = Align(soft, bits, soft.size() / 2);
  ASSERT_TRUE(a.has_value());
  EXPECT_LT(ErrorRate(soft, bits, *a, bits.size() - 2000, bits.size() + size_t(a->lag)), 0.02);
  const size_t flushed = soft.size();
  demodulator.Flush(soft);  // nothing left
  EXPECT_EQ(soft.size(), flushed);
}

TEST(Phasor, ResetStartsAfresh) {
  const Link l{"HRIT", 2.4e6, 927000, 37e3, 20, 60};
  const auto iq = phasortest::Modulate(Options(l, 3.0), phasortest::RandomBits(50000));
  const auto expected = phasortest::Demodulate(ConfigFor(l), iq);
  Phasor::Phasor demodulator(ConfigFor(l));
  std::vector<uint8_t> soft;
  demodulator.Process(iq.data(), iq.size() / 3, soft);
  demodulator.Reset();
  EXPECT_EQ(demodulator.GetStatus().samples, 0u);
  soft.clear();
  demodulator.Process(iq.data(), iq.size(), soft);
  EXPECT_EQ(soft, expected);
}

// Once locked, the constellation shows two clusters on the real axis: mean
// |I| near 1, quadrature no more than the noise (sigma 0.18 at 12 dB).
TEST(Phasor, ConstellationOnTheRealAxis) {
  const Link l{"HRIT", 2.4e6, 927000, 37e3, 20, 60};
  const auto iq = phasortest::Modulate(Options(l, 12.0), phasortest::RandomBits(60000));
  Phasor::Phasor demodulator(ConfigFor(l));
  std::vector<uint8_t> soft;
  EXPECT_TRUE(demodulator.GetConstellation().empty());
  demodulator.Process(iq.data(), iq.size() - 20000, soft);  // stop before the signal's end
  const auto points = demodulator.GetConstellation();
  ASSERT_EQ(points.size(), 1024u);
  double meanI = 0, powerQ = 0;
  size_t nearZero = 0;
  for (const auto& p : points) {
    meanI += std::fabs(p.real());
    powerQ += double(p.imag()) * p.imag();
    nearZero += std::fabs(p.real()) < 0.3 ? 1 : 0;
  }
  EXPECT_NEAR(meanI / 1024, 0.97, 0.05);
  EXPECT_LT(std::sqrt(powerQ / 1024), 0.22);
  EXPECT_LT(nearZero, 5u);
}

// With the search off the carrier loop pulls in a small offset by itself,
// and the clock offset is reported with its sign.
TEST(Phasor, LocksWithoutSearchNearZero) {
  const Link l{"HRIT", 2.4e6, 927000, 150, 0, 60};
  Phasor::Config c = ConfigFor(l);
  c.searchHz = 0;
  const auto bits = phasortest::RandomBits(200000);
  Phasor::Status status;
  const auto soft = phasortest::Demodulate(c, phasortest::Modulate(Options(l, 3.0), bits), &status);
  EXPECT_TRUE(status.locked);
  EXPECT_NEAR(status.carrierOffsetHz, 150.0, 30.0);
  EXPECT_NEAR(status.timingOffsetPpm, -60.0, 20.0);
  const auto a = Align(soft, bits, soft.size() / 2);
  ASSERT_TRUE(a.has_value());
  EXPECT_LT(ErrorRate(soft, bits, *a, soft.size() / 2, soft.size() - 100), Bound(2.0));
}

// Noise alone: no lock, no crash, symbols at the nominal rate.
TEST(Phasor, NoLockOnNoise) {
  std::mt19937 random(4);
  std::normal_distribution<float> g;
  std::vector<std::complex<float>> noise(300000);
  for (auto& x : noise) x = {g(random), g(random)};
  Phasor::Status status;
  Phasor::Config c;
  const auto soft = phasortest::Demodulate(c, noise, &status);
  EXPECT_FALSE(status.locked);
  EXPECT_EQ(status.secondsToLock, -1.0);
  EXPECT_NEAR(double(soft.size()), 300000 / (c.sampleRate / c.symbolRate), 2000.0);
}

TEST(Phasor, RefusesRatesThatCannotWork) {
  struct Case {
    double sampleRate, symbolRate, alpha, searchHz;
  };
  const double nan = std::nan("");
  for (const Case c : {Case{0, 927000, 0.3, 1e5}, Case{1e6, 927000, 0.3, 1e5}, Case{2.4e6, -1, 0.3, 1e5},
                       Case{130e6, 1e6, 0.3, 1e5}, Case{1e300, 927000, 0.3, 1e5},
                       Case{2.4e6, 927000, 0, 1e5}, Case{2.4e6, 927000, 1.5, 1e5}, Case{2.4e6, 927000, 0.3, -1},
                       Case{nan, 927000, 0.3, 1e5}, Case{2.4e6, 927000, 0.3, nan}}) {
    Phasor::Config config;
    config.sampleRate = c.sampleRate;
    config.symbolRate = c.symbolRate;
    config.alpha = c.alpha;
    config.searchHz = c.searchHz;
    EXPECT_THROW(Phasor::Phasor p(config), std::invalid_argument) << c.sampleRate << " " << c.symbolRate;
  }
  EXPECT_NO_THROW(Phasor::Phasor p(Phasor::Config::ForMode(Phasor::Mode::Lrit, 1.25e6)));
  EXPECT_NO_THROW(Phasor::Phasor p(Phasor::Config::ForMode(Phasor::Mode::Lrit, 20e6)));  // hackrf's top rate
  EXPECT_EQ(Phasor::Config::ForMode(Phasor::Mode::Lrit, 1e6).symbolRate, 293883.0);
  EXPECT_EQ(Phasor::Config::ForMode(Phasor::Mode::Hrit, 1e6).symbolRate, 927000.0);
}

}  // namespace
