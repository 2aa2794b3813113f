#include "Phasor/FrequencyShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Phasor::Sample;

// A tone mixed down by its own frequency comes out as a constant phasor,
// over many blocks of odd sizes (the phase carries across them), for
// frequencies either side of zero.
TEST(FrequencyShifter, MovesAToneToZero) {
  for (const double f : {0.0123, -0.2, 0.31}) {
    SCOPED_TRACE(f);
    Phasor::FrequencyShifter shifter;
    shifter.SetFrequency(f);
    const double phase0 = 0.4;
    size_t n = 0;
    double worst = 0;
    for (size_t size : {1u, 3u, 1000u, 4096u, 7u, 50000u}) {
      std::vector<Sample> block(size);
      for (auto& s : block) s = std::polar(1.0f, float(std::fmod(phase0 + f * double(n++), 2 * std::numbers::pi)));
      shifter.Process(block.data(), block.size());
      for (const Sample& s : block) worst = std::max(worst, double(std::abs(s - std::polar(1.0f, float(phase0)))));
    }
    EXPECT_LT(worst, 1e-3);
  }
}

}  // namespace
