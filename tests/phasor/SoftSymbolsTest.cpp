/*
 * Pins down the soft byte format: 128 + 32 times the real part, clamped to 0..255, for single
 * values and then for scaled symbols.
 */
#include "Phasor/SoftSymbols.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TEST(SoftSymbols, UnitAmplitudeAt128PlusMinus32AndClamped) {
  struct Case {
    float value;
    uint8_t soft;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // 3.96875 and -4 land exactly on 255 and 0, the ends of the range; NaN must read as 128,
  // favouring neither bit.
  for (const Case c : {Case{1.0f, 160}, Case{-1.0f, 96}, Case{0.0f, 128}, Case{0.5f, 144}, Case{3.96875f, 255},
                       Case{10.0f, 255}, Case{-4.0f, 0}, Case{-10.0f, 0}, Case{inf, 255}, Case{-inf, 0},
                       Case{nan, 128}}) {
    EXPECT_EQ(Phasor::SoftSymbols::Quantise(c.value), c.soft) << c.value;
  }
}

// The amplitude divides out: symbols of amplitude A land on 128 +/- 32.
TEST(SoftSymbols, ScalesByTheAmplitude) {
  std::vector<Phasor::Sample> symbols = {{0.25f, 0.1f}, {-0.25f, -3.0f}};
  // The 7 must survive, as Append adds behind existing bytes.
  std::vector<uint8_t> out = {7};
  Phasor::SoftSymbols::Append(symbols.data(), symbols.size(), 0.25f, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{7, 160, 96}));
}

}  // namespace
