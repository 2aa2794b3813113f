/*
 * Pins the exact bytes that each sample format produces, including rounding, clamping and NaN, and
 * the lookup of formats by name.
 */
#include "simulator/IqFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using sim::IqFormat;

TEST(IqFormat, BytesOfEachForm) {
  const std::vector<std::complex<float>> x = {{0.0f, 1.0f}, {-1.0f, 0.5f}, {2.0f, -2.0f},
                                              {std::numeric_limits<float>::quiet_NaN(), -0.25f}};
  struct Case {
    IqFormat format;
    std::vector<uint8_t> bytes;
  };
  // The inputs 2 and -2 test the clamp, and NaN must come out as the lowest value: 0, 0x81 or
  // 0x8001. For 0.5, cs8 gives 63.5, which rounds to the even 64, and cs16 gives 16383.5, which
  // rounds to 16384, stored as 0x00, 0x40.
  const Case cases[] = {
      // cu8: round(127.5 + 127.5 x), clamped; half-way rounds to even.
      {IqFormat::Cu8, {128, 255, 0, 191, 255, 0, 0, 96}},
      // cs8: round(127 x), clamped to +/-127.
      {IqFormat::Cs8, {0, 127, 0x81, 64, 127, 0x81, 0x81, 0xe0}},
      // cs16 little endian: round(32767 x).
      {IqFormat::Cs16, {0, 0, 0xff, 0x7f, 0x01, 0x80, 0x00, 0x40, 0xff, 0x7f, 0x01, 0x80, 0x01, 0x80, 0x00, 0xe0}},
  };
  for (const Case& c : cases) {
    // The 9 already in the vector must survive, as AppendIq adds to the end; the size check below
    // subtracts it.
    std::vector<uint8_t> out = {9};
    sim::AppendIq(c.format, x.data(), x.size(), out);
    std::vector<uint8_t> expected = {9};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, expected) << int(c.format);
    EXPECT_EQ(out.size() - 1, x.size() * sim::IqBytesPerSample(c.format));
  }
  std::vector<uint8_t> f;
  sim::AppendIq(IqFormat::Cf32, x.data(), 1, f);
  EXPECT_EQ(f, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x80, 0x3f}));  // 0.0f, 1.0f little endian
}

TEST(IqFormat, Names) {
  EXPECT_EQ(sim::IqFormatFromName("cu8"), IqFormat::Cu8);
  EXPECT_EQ(sim::IqFormatFromName("cs8"), IqFormat::Cs8);
  EXPECT_EQ(sim::IqFormatFromName("cs16"), IqFormat::Cs16);
  EXPECT_EQ(sim::IqFormatFromName("cf32"), IqFormat::Cf32);
  EXPECT_FALSE(sim::IqFormatFromName("wav").has_value());
}

}  // namespace
