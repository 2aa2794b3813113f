#include "Phasor/DcBlocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Phasor::Sample;

// A tone riding on a DC offset: after some blocks the offset is gone and
// the tone is untouched.
TEST(DcBlocker, RemovesTheOffsetAndKeepsATone) {
  Phasor::DcBlocker dc;
  const Sample offset(0.3f, -0.2f);
  std::vector<Sample> block(1024), out(1024);
  size_t n = 0;
  for (int b = 0; b < 200; ++b) {
    for (auto& s : block) {
      s = offset + std::polar(0.5f, float(2 * std::numbers::pi * 0.01 * double(n++)));
    }
    dc.Process(block.data(), out.data(), block.size());
  }
  EXPECT_LT(std::abs(dc.Level() - offset), 1e-3f);
  // What is left of the last block: the tone alone, within the residual.
  for (size_t k = 0; k < block.size(); ++k) EXPECT_LT(std::abs(out[k] - (block[k] - offset)), 2e-3f);
}

TEST(DcBlocker, TurnsNonFiniteAndHugeSamplesIntoBoundedOnes) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Sample> in = {{nan, 1.0f}, {inf, -inf}, {1e30f, -1e30f}, {0.5f, nan}, {0.25f, 0.25f}};
  std::vector<Sample> out(in.size());
  Phasor::DcBlocker dc;
  dc.Process(in.data(), out.data(), in.size());
  for (const Sample& s : out) {
    EXPECT_TRUE(std::isfinite(s.real()) && std::isfinite(s.imag()));
    EXPECT_LE(std::abs(s), 2e6f);
  }
  EXPECT_EQ(out[0].real(), 0.0f);  // NaN -> 0 (mean was 0 for the first block)
  EXPECT_EQ(out[3].imag(), 0.0f);
  EXPECT_TRUE(std::isfinite(dc.Level().real()) && std::isfinite(dc.Level().imag()));
}

}  // namespace
