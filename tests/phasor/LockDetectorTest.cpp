#include "Phasor/LockDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Phasor::Sample;

std::vector<Sample> Symbols(double esN0Db, size_t n, bool locked, uint32_t seed) {
  // Unit symbols on the real axis (or, unlocked, turning) with complex
  // noise of variance 1/(Es/N0).
  std::mt19937 random(seed);
  const float sigma = float(std::sqrt(0.5 / std::pow(10.0, esN0Db / 10.0)));
  std::normal_distribution<float> g(0.0f, sigma);
  std::vector<Sample> s(n);
  for (size_t k = 0; k < n; ++k) {
    const float sign = (random() & 1u) ? 1.0f : -1.0f;
    const Sample symbol = locked ? Sample(sign, 0) : sign * std::polar(1.0f, 0.01f * float(k));
    s[k] = symbol + Sample(g(random), g(random));
  }
  return s;
}

TEST(LockDetector, EstimatesEsN0WhileLocked) {
  for (const double esN0 : {0.0, 3.0, 6.0, 10.0}) {
    SCOPED_TRACE(esN0);
    Phasor::LockDetector lock;
    const auto s = Symbols(esN0, 30000, true, 4);
    lock.Process(s.data(), s.size());
    EXPECT_TRUE(lock.Locked());
    EXPECT_NEAR(lock.EsN0Db(), esN0, 0.5);
    EXPECT_NEAR(lock.Amplitude(), 1.0f, 0.05f);
  }
}

// Noise alone, or a constellation that turns (no carrier lock), is not a lock.
TEST(LockDetector, NoLockOnNoiseOrATurningConstellation) {
  Phasor::LockDetector lock;
  const auto noise = Symbols(-30.0, 30000, true, 5);
  lock.Process(noise.data(), noise.size());
  EXPECT_FALSE(lock.Locked());
  const auto turning = Symbols(10.0, 30000, false, 6);
  lock.Process(turning.data(), turning.size());
  EXPECT_FALSE(lock.Locked());
  EXPECT_EQ(lock.FirstLockSymbol(), -1);
}

// Lock, then noise: one loss, and the first lock stays where it was.
TEST(LockDetector, CountsLossesOfLock) {
  Phasor::LockDetector lock;
  const auto good = Symbols(6.0, 20000, true, 7);
  const auto noise = Symbols(-30.0, 20000, true, 8);
  lock.Process(good.data(), good.size());
  const int64_t first = lock.FirstLockSymbol();
  EXPECT_GT(first, 0);
  EXPECT_LT(first, 4000);
  lock.Process(noise.data(), noise.size());
  lock.Process(good.data(), good.size());
  EXPECT_TRUE(lock.Locked());
  EXPECT_EQ(lock.Losses(), 1u);
  EXPECT_EQ(lock.FirstLockSymbol(), first);
}

}  // namespace
