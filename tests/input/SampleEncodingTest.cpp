// Bytes to full-scale samples for every raw form, split anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "lritrx/input/SampleEncoding.h"

namespace {

using lritrx::SampleDecoder;
using lritrx::SampleEncoding;
using Samples = std::vector<std::complex<float>>;

// The expected samples pair the components in byte order, the first as the real part and the
// second as the imaginary one.
struct Case {
  const char* name;
  SampleEncoding encoding;
  std::vector<uint8_t> bytes;
  Samples expected;
};

// Unsigned values are centred between the two middle codes, so 0 gives -1 and 255 gives 1, while
// 127 gives -0.5 / 127.5. Signed ones are divided by half their range: 0x80 gives -1, but 0x7F
// only 127 / 128. For the 24-bit row, bytes 00 00 C0 are -4194304, and dividing by 8388608 gives
// -0.5. A float that is not finite becomes 0, and the other half of its sample is kept.
TEST(SampleEncoding, EachFormatToFullScale) {
  const float nan = std::nanf("");
  uint8_t nanBytes[4], oneBytes[4];
  std::memcpy(nanBytes, &nan, 4);
  float one = 1.0f, minusHalf = -0.5f;
  std::memcpy(oneBytes, &one, 4);
  uint8_t halfBytes[4];
  std::memcpy(halfBytes, &minusHalf, 4);
  const std::vector<Case> cases = {
      {"cu8", lritrx::kCu8, {0, 255, 127, 128}, {{-1, 1}, {-0.5f / 127.5f, 0.5f / 127.5f}}},
      {"cs8", lritrx::kCs8, {0x80, 0x7F, 0, 0x40}, {{-1, 127 / 128.0f}, {0, 0.5f}}},
      {"cs16 little endian", lritrx::kCs16, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0xFF, 0xFF},
       {{-1, 32767 / 32768.0f}, {0.5f, -1 / 32768.0f}}},
      {"cs16 big endian", {SampleEncoding::Kind::Signed, 2, true}, {0x40, 0x00, 0xC0, 0x00}, {{0.5f, -0.5f}}},
      {"cf32", lritrx::kCf32, {oneBytes[0], oneBytes[1], oneBytes[2], oneBytes[3], halfBytes[0],
                               halfBytes[1], halfBytes[2], halfBytes[3]}, {{1, -0.5f}}},
      {"cf32 not finite", lritrx::kCf32, {nanBytes[0], nanBytes[1], nanBytes[2], nanBytes[3],
                                          oneBytes[0], oneBytes[1], oneBytes[2], oneBytes[3]}, {{0, 1}}},
      {"cu16", {SampleEncoding::Kind::Unsigned, 2, false}, {0, 0, 0xFF, 0xFF}, {{-1, 1}}},
      {"cs24 (WAV)", {SampleEncoding::Kind::Signed, 3, false}, {0x00, 0x00, 0xC0, 0xFF, 0xFF, 0x3F},
       {{-0.5f, 0.5f - 1.0f / 8388608}}},
  };
  for (const Case& c : cases) {
    // Whole, and one byte a call: the split must not matter.
    for (size_t step : {c.bytes.size(), size_t(1), size_t(3)}) {
      // A new decoder for each step, because it carries the bytes of an unfinished sample from
      // call to call. In steps of 3, an 8-byte cf32 sample arrives as 3, 3 and 2 bytes, and must
      // be appended once, when complete.
      SampleDecoder decoder(c.encoding);
      Samples got;
      for (size_t at = 0; at < c.bytes.size(); at += step)
        decoder.Decode(c.bytes.data() + at, std::min(step, c.bytes.size() - at), got);
      // Stops the test on a wrong count, since the loop below indexes expected by the size of got.
      ASSERT_EQ(got.size(), c.expected.size()) << c.name << " step " << step;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].real(), c.expected[i].real()) << c.name << " " << i;
        EXPECT_FLOAT_EQ(got[i].imag(), c.expected[i].imag()) << c.name << " " << i;
      }
    }
  }
}

// The faster paths of the common forms give what the general one gives, to
// the bit, on every byte pattern (not-finite floats included).
TEST(SampleEncoding, FastPathsMatchTheGeneralOne) {
  std::mt19937 random(3);
  // 65536 bytes are a whole number of samples in each of the four forms, down to 8192 of cf32.
  std::vector<uint8_t> bytes(1 << 16);
  for (auto& b : bytes) b = uint8_t(random());
  // Sets the first 16 floats, which are 8 cf32 samples, to NaN whatever the random bytes hold.
  for (size_t i = 0; i + 4 <= 64; i += 4) std::memset(bytes.data() + i, 0xFF, 4);  // NaNs
  for (const SampleEncoding& e : {lritrx::kCu8, lritrx::kCs8, lritrx::kCs16, lritrx::kCf32}) {
    SampleDecoder fast(e), reference(e, true);
    Samples a, b;
    fast.Decode(bytes.data(), bytes.size(), a);
    reference.Decode(bytes.data(), bytes.size(), b);
    ASSERT_EQ(a.size(), b.size());
    // Compares bits rather than values: 0 and -0 would be equal as floats, and a NaN would differ
    // even from itself.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]), 0) << lritrx::RawFormatName(e);
  }
}

// Each name must survive the way there and back, and names outside the four must be refused rather
// than mapped to a near match.
TEST(SampleEncoding, RawFormatNames) {
  for (const char* name : {"cu8", "cs8", "cs16", "cf32"}) {
    auto e = lritrx::ParseRawFormat(name);
    ASSERT_TRUE(e) << name;
    EXPECT_STREQ(lritrx::RawFormatName(*e), name);
  }
  EXPECT_FALSE(lritrx::ParseRawFormat("cs32"));
  EXPECT_FALSE(lritrx::ParseRawFormat("soft"));
}

}  // namespace
