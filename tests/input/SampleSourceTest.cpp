// Opening recordings by format, extension, header and name, and reading a
// live pipe as it fills.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "TempFolder.h"
#include "lritrx/input/SampleSource.h"
#include "lritrx/input/WavHeader.h"

namespace {

using lritrx::SampleInputOptions;
using lritrx::SampleSource;
using Samples = std::vector<std::complex<float>>;

// The stream is a temporary that closes when the statement ends, so the bytes are in the file
// before a test opens it. Opening for output also truncates, which lets several cases reuse the
// name pass.bin.
void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// Every Read gets the same vector, so the total is right only if Read adds to what is already
// there. The loop ends on false, whatever the reason, so a caller that cares must look at error()
// afterwards.
Samples ReadAll(SampleSource& s) {
  Samples all;
  while (s.Read(all)) {
  }
  return all;
}

// Bytes repeat only after 256 steps, since 7 is odd and the product wraps at 8 bits: b[36] is 252
// and b[37] is 3.
std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7);
  return b;
}

// One recording with the rate and sample count it must yield. The count is the data bytes divided
// by the size of an I/Q pair: 4000 bytes give 2000 samples as cu8, 1000 as cs16 and 500 as cf32.
struct Case {
  const char* name;
  std::string file;         // written with `bytes`
  std::vector<uint8_t> bytes;
  SampleInputOptions options;
  double rate;              // expected
  size_t samples;
};

TEST(SampleSource, OpensEachKindOfRecording) {
  TempFolder tmp;
  const auto raw = Ramp(4000);
  // The header states 4000 data bytes, exactly the size of `raw`, so whatever is appended later
  // lies outside the data.
  std::vector<uint8_t> wav = lritrx::WavHeaderBytes(lritrx::kCs16, 3000000, 4000);
  wav.insert(wav.end(), raw.begin(), raw.end());
  // Chunks after the data (SDR# writes none, but others do) are no samples.
  const char list[] = "LIST\x04\0\0\0abcd";
  // The length is given as 12 to leave out the literal's closing NUL. Were these 12 bytes read as
  // cs16 they would add three samples, and the count would be 1003 instead of 1000.
  wav.insert(wav.end(), list, list + 12);
  // An empty format or a rate of nullopt leaves that value to be found from the file itself: its
  // extension, name or header.
  auto opts = [&](const std::string& file, const std::string& format, std::optional<double> rate) {
    SampleInputOptions o;
    o.input = (tmp.path() / file).string();
    o.format = format;
    o.sampleRate = rate;
    return o;
  };
  // In the rows where an option competes with the name or header, the two rates differ (2e6
  // against 2.5e6 or 3e6), so the result shows which one won.
  const std::vector<Case> cases = {
      {"cu8", "pass.bin", raw, opts("pass.bin", "cu8", 2.4e6), 2.4e6, 2000},
      {"cs8", "pass.bin", raw, opts("pass.bin", "cs8", 2e6), 2e6, 2000},
      {"cs16", "pass.bin", raw, opts("pass.bin", "cs16", 3e6), 3e6, 1000},
      {"cf32", "pass.bin", raw, opts("pass.bin", "cf32", 2.5e6), 2.5e6, 500},
      {"gqrx name", "gqrx_20240101_120000_1694100000_2500000_fc.raw", raw,
       opts("gqrx_20240101_120000_1694100000_2500000_fc.raw", "cf32", std::nullopt), 2.5e6, 500},
      {"option over name", "gqrx_20240101_120000_1694100000_2500000_fc.raw", raw,
       opts("gqrx_20240101_120000_1694100000_2500000_fc.raw", "cf32", 2e6), 2e6, 500},
      {"wav by extension", "pass.wav", wav, opts("pass.wav", "", std::nullopt), 3e6, 1000},
      {"wav, option over header", "pass.wav", wav, opts("pass.wav", "wav", 2e6), 2e6, 1000},
  };
  for (const Case& c : cases) {
    Write(tmp.path() / c.file, c.bytes);
    std::string error;
    auto source = SampleSource::Open(c.options, error);
    ASSERT_TRUE(source) << c.name << ": " << error;
    EXPECT_EQ(source->sampleRate(), c.rate) << c.name;
    EXPECT_EQ(ReadAll(*source).size(), c.samples) << c.name;
    // ReadAll stops on a failure just as it does at the end, so an empty error is what tells a
    // clean end from a broken read.
    EXPECT_EQ(source->error(), "") << c.name;
  }
}

// Format and rate stay unset, so both must come from the metadata, whichever of the two files is
// named.
TEST(SampleSource, SigMfByEitherFile) {
  TempFolder tmp;
  std::ofstream(tmp.path() / "pass.sigmf-meta")
      << R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 3e6}, "captures": [{"core:frequency": 1.6941e9}]})";
  Write(tmp.path() / "pass.sigmf-data", Ramp(400));
  for (const char* name : {"pass.sigmf-meta", "pass.sigmf-data"}) {
    SampleInputOptions o;
    o.input = (tmp.path() / name).string();
    std::string error;
    auto source = SampleSource::Open(o, error);
    ASSERT_TRUE(source) << name << ": " << error;
    EXPECT_EQ(source->sampleRate(), 3e6);
    EXPECT_EQ(source->frequency(), 1.6941e9);
    EXPECT_EQ(source->encoding(), lritrx::kCs16);
    // 400 bytes at 4 bytes for each ci16 pair.
    EXPECT_EQ(ReadAll(*source).size(), 100u);
  }
}

TEST(SampleSource, UnusableInputsSayWhy) {
  TempFolder tmp;
  Write(tmp.path() / "pass.bin", Ramp(100));
  // No matching data file is written, yet the expected message is about the datatype: the metadata
  // must be judged before missing data is reported.
  std::ofstream(tmp.path() / "odd.sigmf-meta") << R"({"global": {"core:datatype": "rf32_le", "core:sample_rate": 1}})";
  auto opts = [&](const std::string& file, const std::string& format, std::optional<double> rate) {
    SampleInputOptions o;
    // "-" must reach Open as it is; joined to the folder it would be an ordinary path. SigMF is
    // refused there because one stream cannot supply both files.
    o.input = file == "-" ? "-" : (tmp.path() / file).string();
    o.format = format;
    o.sampleRate = rate;
    return o;
  };
  SampleInputOptions badTcp;
  badTcp.rtlTcp = "localhost";
  const std::vector<std::pair<SampleInputOptions, const char*>> cases = {
      {opts("pass.bin", "", std::nullopt), "give --format"},
      {opts("pass.bin", "cu8", std::nullopt), "need --sample-rate"},
      {opts("pass.bin", "cu8", 0.5), "--sample-rate must lie"},
      {opts("pass.bin", "cu4", 2e6), "unknown sample format"},
      {opts("missing.wav", "", std::nullopt), "cannot read"},
      {opts("odd.sigmf-meta", "", std::nullopt), "not complex"},
      {opts("missing.sigmf-meta", "", std::nullopt), "cannot read"},
      {opts("-", "sigmf", std::nullopt), "two files"},
      {badTcp, "HOST:PORT"},
  };
  // Matching a piece of the message makes sure that an input is refused for its own reason and not
  // by some other check.
  for (const auto& [o, message] : cases) {
    std::string error;
    EXPECT_FALSE(SampleSource::Open(o, error)) << o.input;
    EXPECT_NE(error.find(message), std::string::npos) << o.input << ": " << error;
  }
}

// Samples in a pipe are handed on while the writer still holds it open.
TEST(SampleSource, LivePipeIsReadAsItArrives) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::mutex m;
  std::condition_variable cv;
  bool readDone = false;
  std::atomic<bool> closedFirst{false};
  // The writer sends 1000 bytes and then keeps its end open until the reader reports samples, so
  // an end of file cannot be what releases them.
  std::thread writer([&] {
    std::vector<uint8_t> part = Ramp(1000);
    ASSERT_EQ(::write(fds[1], part.data(), part.size()), 1000);
    std::unique_lock lock(m);
    // Should the reader wait for the end, it is given one after a while
    // and the test fails instead of hanging.
    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return readDone; })) closedFirst = true;
    ::close(fds[1]);
  });
  SampleSource source(std::make_unique<lritrx::FdByteSource>(fds[0], true, "pipe"), lritrx::kCu8, 2.4e6,
                      std::nullopt);
  Samples got;
  // A Read that waited for the end of the pipe would block here until the writer's 20 seconds run
  // out, and closedFirst would then be true.
  while (got.empty() && source.Read(got)) {
  }
  {
    // The flag is set under the mutex, so the writer cannot test it, miss the notification and
    // then sleep. If it is set before the writer starts to wait, the predicate lets it through at
    // once.
    std::lock_guard lock(m);
    readDone = true;
  }
  cv.notify_all();
  // The thread uses locals of this test by reference, so it must finish before they go, and before
  // closedFirst is judged.
  writer.join();
  EXPECT_FALSE(closedFirst);
  // The loop stops at the first Read that yields anything, so that one call must hand on all 1000
  // bytes, which are 500 cu8 samples.
  EXPECT_EQ(got.size(), 500u);
}

}  // namespace
