// The official CCSDS 121.0-B-2 sample streams: predictor on, blocks of 16,
// one reference interval per scan line, samples least significant byte
// first. Every stream coded with the basic option set decodes to its raw
// samples exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "RiceTestSupport.h"
#include "TestData.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Stream {
  fs::path coded, raw;
  int bits, interval;
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Names tell the sample width and the reference interval:
// test_p<interval>n<bits>[-basic].rz and Lowset<k>_8bit.n<bits>[-basic].rz.
std::vector<Stream> FindStreams(const fs::path& folder) {
  std::vector<Stream> streams;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!EndsWith(name, ".rz") || EndsWith(name, "-restricted.rz")) continue;
    const fs::path dir = entry.path().parent_path();
    int interval = 0, bits = 0, set = 0;
    if (std::sscanf(name.c_str(), "test_p%dn%d", &interval, &bits) == 2) {
      const std::string raw = "test_p" + std::to_string(interval) + "n" + (bits < 10 ? "0" : "") +
                              std::to_string(bits) + ".dat";
      streams.push_back({entry.path(), dir / raw, bits, interval});
    } else if (std::sscanf(name.c_str(), "Lowset%d_8bit.n%d", &set, &bits) == 2) {
      const std::string raw = "Lowset" + std::to_string(set) + "_8bit.dat";
      streams.push_back({entry.path(), dir / raw, bits, 64 * 16});
    }
  }
  return streams;
}

TEST(RiceSampleStreams, BasicAndPlainStreamsDecodeToTheirSamples) {
  REQUIRE_TEST_DATA(path, "libaec-ccsds121");
  const auto streams = FindStreams(path);
  ASSERT_EQ(streams.size(), 56u);  // 32 widths, and 3 low-entropy sets of 8
  for (const Stream& s : streams) {
    const Bytes coded = ReadFile(s.coded), raw = ReadFile(s.raw);
    const int bytesPerSample = s.bits > 16 ? 4 : s.bits > 8 ? 2 : 1;
    const int samples = static_cast<int>(raw.size()) / bytesPerSample;
    // A set shorter than one interval is one shorter line.
    const int width = std::min(s.interval, samples);
    ASSERT_EQ(samples % width, 0) << s.coded;
    const auto out = DecodeRice({32, s.bits, 16, width, samples / width}, coded);
    ASSERT_TRUE(out) << s.coded;
    EXPECT_EQ(*out, raw) << s.coded;
  }
}

}  // namespace
