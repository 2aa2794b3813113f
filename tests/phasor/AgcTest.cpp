#include "Phasor/Agc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Phasor::Sample;

// Steps of 20 and 40 dB up and down: each time the output power is back to
// 1 within 1% after some time constants (256 symbols each), and stays there.
TEST(Agc, HoldsUnitPowerAcrossLevelSteps) {
  Phasor::Agc agc(1.0f / 256.0f);
  for (const float levelDb : {0.0f, 20.0f, -20.0f, -40.0f, 10.0f}) {
    SCOPED_TRACE(levelDb);
    const float amplitude = std::pow(10.0f, levelDb / 20.0f);
    std::vector<Sample> block(6000);
    for (size_t k = 0; k < block.size(); ++k) block[k] = amplitude * std::polar(1.0f, 0.7f * float(k));
    agc.Process(block.data(), block.size());
    for (size_t k = 4000; k < block.size(); ++k) ASSERT_NEAR(std::norm(block[k]), 1.0, 0.01) << k;
    EXPECT_NEAR(agc.Gain(), 1.0f / amplitude, 0.01f / amplitude);
  }
}

}  // namespace
