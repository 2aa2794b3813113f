// The spectrum behind the operator's plot: a tone shows where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "lritrx/monitor/BandPowerAverage.h"

namespace {

std::vector<std::complex<float>> Tone(double cyclesPerSample, size_t n) {
  std::vector<std::complex<float>> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = std::polar(1.0f, float(2 * std::numbers::pi * cyclesPerSample * double(i)));
  return x;
}

TEST(Spectrum, ToneLandsInItsBinCentred) {
  // Bins of a 1024-point spectrum, the most negative frequency first:
  // bin 512 is 0 Hz.
  const std::vector<std::pair<double, size_t>> cases = {
      {0.0, 512}, {100.0 / 1024, 612}, {-100.0 / 1024, 412}, {-0.5, 0}, {511.0 / 1024, 1023}};
  for (const auto& [frequency, bin] : cases) {
    lritrx::BandPowerAverage spectrum(1024);
    EXPECT_TRUE(spectrum.PowerDb().empty());
    auto x = Tone(frequency, 8192);
    spectrum.Add(x.data(), x.size());
    auto db = spectrum.PowerDb();
    ASSERT_EQ(db.size(), 1024u);
    size_t peak = size_t(std::max_element(db.begin(), db.end()) - db.begin());
    EXPECT_EQ(peak, bin) << frequency;
    // Far from the tone the window leaves it well down.
    EXPECT_LT(db[(bin + 512) % 1024], db[bin] - 60) << frequency;
  }
}

TEST(Spectrum, FftOfAnImpulseIsFlat) {
  std::vector<std::complex<float>> x(256);
  x[0] = 1;
  lritrx::Fft(x);
  for (const auto& v : x) {
    EXPECT_NEAR(v.real(), 1.0f, 1e-6f);
    EXPECT_NEAR(v.imag(), 0.0f, 1e-6f);
  }
}

}  // namespace
