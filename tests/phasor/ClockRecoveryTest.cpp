#include "Phasor/ClockRecovery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SymbolCheck.h"

namespace {

using Phasor::Sample;

// A known symbol stream at an odd sampling ratio with the sample clock off:
// the loop follows the clock (over 90,000 symbols the mean period
// is the true one within 50 ppm, where the clocks differ by 60 or 100),
// and the symbols it reads, signs compared after the filter's delay, are
// the symbols sent. No carrier offset: the matched filter sees the pulse as
// sent, rotated by a fixed phase, which the timing error ignores.
TEST(ClockRecovery, FollowsTheSymbolClockOfAnOffSampleRate) {
  struct Case {
    double samplesPerSymbol;
    double ppm;
  };
  for (const Case c : {Case{2.589, 100}, Case{2.589, -100}, Case{3.2, 60}, Case{6.47, -60}}) {
    SCOPED_TRACE(c.samplesPerSymbol);
    SCOPED_TRACE(c.ppm);
    const auto bits = phasortest::RandomBits(120000);
    sim::IqOptions o;
    o.symbolRate = 1e5;
    o.sampleRate = c.samplesPerSymbol * o.symbolRate;
    o.clockPpm = c.ppm;
    o.phaseRadians = 2.0;
    o.esN0Db = 15;
    const auto iq = phasortest::Modulate(o, bits);
    Phasor::ClockRecovery clock(c.samplesPerSymbol, 0.3f, 0.01f);
    std::vector<Sample> symbols(clock.MaxOutput(iq.size()));
    size_t n = 0, markSymbols = 0, markSamples = 0;
    for (size_t at = 0; at < iq.size(); at += 1024) {
      n += clock.Process(iq.data() + at, std::min<size_t>(1024, iq.size() - at), symbols.data() + n);
      if (markSymbols == 0 && n >= 20000) markSymbols = n, markSamples = at + 1024;
      if (n < 110000) continue;
      // Period in samples: sps (1 + ppm) on the SDR's fast clock.
      const double period = double(at + 1024 - markSamples) / double(n - markSymbols);
      EXPECT_NEAR(period / (c.samplesPerSymbol * (1 + c.ppm * 1e-6)) - 1.0, 0.0, 50e-6);
      break;
    }
    // Rotate back the fixed phase and read the signs.
    std::vector<uint8_t> soft(n);
    for (size_t k = 0; k < n; ++k)
      soft[k] = (symbols[k] * std::polar(1.0f, -2.0f)).real() >= 0 ? 160 : 96;
    const auto a = phasortest::Align(soft, bits, n / 2);
    ASSERT_TRUE(a.has_value());
    EXPECT_LT(phasortest::ErrorRate(soft, bits, *a, n / 4, n - 100), 1e-4);
  }
}

}  // namespace

namespace {

// Where the processor has AVX2 the filter runs in 256-bit vectors; the
// symbols must be the plain path's to the bit.
TEST(ClockRecovery, VectorPathGivesThePlainPathsSymbols) {
  for (const double sps : {2.589, 6.47}) {
    SCOPED_TRACE(sps);
    sim::IqOptions o;
    o.symbolRate = 1e5;
    o.sampleRate = sps * o.symbolRate;
    o.clockPpm = 80;
    o.carrierHz = 300;
    o.esN0Db = 2;
    const auto iq = phasortest::Modulate(o, phasortest::RandomBits(20000));
    Phasor::ClockRecovery fast(sps, 0.3f, 0.01f), plain(sps, 0.3f, 0.01f);
    plain.UsePortablePath();
    if (!fast.UsesAvx2()) GTEST_SKIP() << "no AVX2 here";
    std::vector<Phasor::Sample> a(fast.MaxOutput(iq.size())), b(plain.MaxOutput(iq.size()));
    size_t na = 0, nb = 0;
    for (size_t at = 0; at < iq.size(); at += 1024) {
      const size_t n = std::min<size_t>(1024, iq.size() - at);
      na += fast.Process(iq.data() + at, n, a.data() + na);
      nb += plain.Process(iq.data() + at, n, b.data() + nb);
    }
    ASSERT_EQ(na, nb);
    a.resize(na);
    b.resize(nb);
    EXPECT_EQ(a, b);
  }
}

}  // namespace
