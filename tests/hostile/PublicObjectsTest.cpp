// The public objects take any sequence of calls with any lengths their
// interfaces allow: lengths of 0 or less change nothing, nothing faults
// (the sanitizer build checks every access), and the state they report
// stays in range.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "CapturedConsole.h"
#include "HostileStream.h"
#include "Ombrith/Ombrith.h"
#include "Sarnavel/Sarnavel.h"
#include "TempFolder.h"
#include "Veltrane/Veltrane.h"

using hostile::Bytes;

namespace {

const int kLengths[] = {INT_MIN, -1000, -1, 0, 1, 3, 1019, 1024, 2047, 2048, 2049, 65536, 1 << 20};

TEST(PublicObjects, SarnavelTakesAnyCallSequence) {
  TempFolder root;
  CapturedConsole console;
  Sarnavel::Settings settings;
  settings.lritFolder = root.sub("LRIT").string() + "/";
  settings.emwinFolder = root.sub("EMWIN").string() + "/";
  settings.logPath = (root.path() / "testBER.log").string();
  settings.console = console.stream();

  std::mt19937 rng(11);
  sim::Multiplexer mux;
  std::vector<hostile::SentFile> files = {
      hostile::TextFile(0, 100, "CALLS.lrit", sim::RandomBytes(5000, rng))};
  const Bytes good = hostile::Cadus(hostile::Frames(files, mux, 1000));
  const Bytes noise = sim::RandomBytes(1 << 20, rng);

  // Two receivers at once, and each torn down and made again.
  for (int round = 0; round < 2; ++round) {
    Sarnavel::Sarnavel a(true, true, 1, settings);
    Sarnavel::Sarnavel b(false, false, 0, settings);
    a.ProcessBuffer(nullptr, 0);
    a.ProcessBuffer(nullptr, -1);
    EXPECT_EQ(a.GetBadFrameCount(), 0);
    for (int call = 0; call < 200; ++call) {
      int length = kLengths[rng() % std::size(kLengths)];
      const Bytes& source = rng() % 2 ? good : noise;
      Bytes block(length > 0 ? std::min<size_t>(length, source.size()) : 0);
      std::copy_n(source.begin(), block.size(), block.begin());
      Sarnavel::Sarnavel& r = call % 3 ? a : b;
      r.ProcessBuffer(block.empty() ? nullptr : block.data(), length > 0 ? static_cast<int>(block.size()) : length);
      int bad = r.GetBadFrameCount();
      ASSERT_GE(bad, 0);
      ASSERT_LE(bad, 100);
    }
  }
}

TEST(PublicObjects, OmbrithTakesAnyCallSequence) {
  std::mt19937 rng(12);
  Ombrith::Ombrith codec;
  uint8_t out[8];
  Bytes soft = sim::RandomBytes(128, rng);
  for (int call = 0; call < 2000; ++call) {
    if (rng() % 4 == 0) {
      // Exactly the 16 n + 12 symbols it writes; any register states.
      uint32_t nbytes = rng() % 300;
      Bytes data = sim::RandomBytes(nbytes, rng);
      std::vector<uint8_t> symbols(16 * nbytes + 12);
      codec.Encode27(symbols.data(), data.data(), nbytes, rng(), rng());
      for (uint8_t s : symbols) ASSERT_LE(s, 1);
    } else {
      for (uint8_t& s : soft) s = static_cast<uint8_t>(rng());
      codec.Decode27(soft.data(), out);
    }
  }
}

TEST(PublicObjects, VeltraneTakesAnyLength) {
  std::mt19937 rng(13);
  Veltrane::Veltrane a, b;
  Bytes data = sim::RandomBytes(1 << 16, rng);
  Bytes copy = data;
  for (int length : {INT_MIN, -1, 0}) {
    a.Decode(data.data(), length);
    a.Decode(nullptr, length);
  }
  EXPECT_EQ(data, copy) << "lengths of 0 or less change nothing";
  // ... not even the carried bit: a and an untouched b agree from here on.
  a.Decode(data.data(), static_cast<int>(data.size()));
  b.Decode(copy.data(), static_cast<int>(copy.size()));
  EXPECT_EQ(data, copy);
}

}  // namespace
