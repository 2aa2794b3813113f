// From I/Q samples to files through the real program: simulated passes as
// SDRs record them, with the impairments of a real downlink (carrier
// offset, drift, sample clock error, noise, fades), read from every sample
// format, from standard input and from an rtl_tcp server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>
#include <csignal>
#include <nlohmann/json.hpp>

#include "ManifestCheck.h"
#include "RtlTcpServer.h"
#include "RunProgram.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The impairments every pass below carries.
const std::vector<std::string> kImpaired = {"--cfo", "37e3", "--drift", "20", "--ppm", "60"};

#define SKIP_UNDER_SANITIZERS()                                                                     \
  do {                                                                                              \
    if (kSanitized)                                                                                 \
      GTEST_SKIP() << "two full passes through the demodulator are too slow under the "            \
                      "sanitizers; this test runs in the optimised build";                          \
  } while (0)
#ifdef LRIT_SANITIZED_BUILD
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Json Demodulator(const fs::path& statsPath) {
  Json stats = Json::parse(ReadText(statsPath), nullptr, false);
  if (stats.is_discarded() || !stats.contains("demodulator")) {
    ADD_FAILURE() << "no demodulator figures in " << statsPath;
    return Json::object();
  }
  return stats["demodulator"];
}

struct IqCase {
  const char* name;
  std::string file;                     // what simulate writes
  std::vector<std::string> simulate;    // beyond --out, --content small, impairments, Eb/N0 6
  std::vector<std::string> receive;     // beyond the input and the output options
};

void PrintTo(const IqCase& c, std::ostream* os) { *os << c.name; }

class IqPass : public ::testing::TestWithParam<IqCase> {};

// At 6 dB, with the carrier 37 kHz off and drifting, and the SDR's clock
// 60 ppm fast, every file comes through bit-exact.
TEST_P(IqPass, EveryManifestFileBitExact) {
  const IqCase& c = GetParam();
  TempFolder tmp;
  ProgramRun s = RunLritrx(Join(Join({"simulate", "--out", c.file, "--content", "small", "--ebn0", "6"}, kImpaired),
                                c.simulate), tmp.path());
  ASSERT_EQ(s.status, 0) << s.err;
  ProgramRun r = RunLritrx(Join({"receive", c.file, "--out", "out", "--quiet", "--stats-json", "stats.json"}, c.receive),
                           tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  ManifestOutcome o = CheckAgainstManifest(tmp.path() / (c.file + ".json"), tmp.path() / "out");
  EXPECT_EQ(o.expected, 7u);
  EXPECT_EQ(o.exact, o.expected) << r.err;
  Json d = Demodulator(tmp.path() / "stats.json");
  EXPECT_EQ(d.value("locked", false), true) << r.err;
  EXPECT_NEAR(d.value("carrier_offset_hz", 0.0), 37e3, 1e3) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, IqPass,
    ::testing::Values(
        IqCase{"cu8_2400k", "pass.cu8", {"--iq", "cu8", "--sample-rate", "2.4e6"},
               {"--format", "cu8", "--sample-rate", "2.4e6"}},
        IqCase{"cs16_3000k", "pass.cs16", {"--iq", "cs16", "--sample-rate", "3e6"},
               {"--format", "cs16", "--sample-rate", "3e6"}},
        IqCase{"cf32_2500k", "pass.cf32", {"--iq", "cf32", "--sample-rate", "2.5e6"},
               {"--format", "cf32", "--sample-rate", "2.5e6"}},
        IqCase{"lrit_cf32_1250k", "pass.cf32", {"--iq", "cf32", "--sample-rate", "1.25e6", "--mode", "lrit"},
               {"--format", "cf32", "--sample-rate", "1.25e6", "--mode", "lrit"}},
        // The rate from the WAV header, the format from the extension.
        IqCase{"wav_header", "pass.wav", {"--iq", "wav", "--sample-rate", "2.4e6"}, {}},
        // The rate from a gqrx file name.
        IqCase{"gqrx_name", "gqrx_20240101_120000_1694100000_2400000_fc.raw",
               {"--iq", "cf32", "--sample-rate", "2.4e6"}, {"--format", "cf32"}},
        IqCase{"cs8_2400k", "pass.cs8", {"--iq", "cs8", "--sample-rate", "2.4e6"},
               {"--format", "cs8", "--sample-rate", "2.4e6"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A SigMF recording: type, rate and frequency from the metadata.
TEST(IqInput, SigMfRecording) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx(Join({"simulate", "--out", "pass.sigmf-data", "--content", "small", "--iq", "cs16",
                            "--sample-rate", "2.4e6", "--ebn0", "inf"}, kImpaired), tmp.path()).status, 0);
  std::ofstream(tmp.path() / "pass.sigmf-meta")
      << R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 2400000, "core:version": "1.0.0"},
             "captures": [{"core:sample_start": 0, "core:frequency": 1694100000}], "annotations": []})";
  ProgramRun r = RunLritrx({"receive", "pass.sigmf-meta", "--out", "out", "--quiet", "--plots", "plots"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  ManifestOutcome o = CheckAgainstManifest(tmp.path() / "pass.sigmf-data.json", tmp.path() / "out");
  EXPECT_EQ(o.exact, o.expected) << r.err;
  EXPECT_NE(r.err.find("SigMF, 2.4 Msps, 1694.1 MHz"), std::string::npos) << r.err;
  EXPECT_EQ(PngSize(tmp.path() / "plots/constellation.png"), std::make_pair(256, 256));
  EXPECT_EQ(PngSize(tmp.path() / "plots/spectrum.png"), std::make_pair(512, 256));
}

// Samples on standard input, as from `rtl_sdr ... -`; and the same samples
// through `demod` into symbol files of both forms, which `receive` reads.
TEST(IqInput, StandardInputAndDemodSymbols) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx(Join({"simulate", "--out", "pass.cu8", "--content", "small", "--iq", "cu8", "--ebn0", "6"},
                           kImpaired), tmp.path()).status, 0);
  ProgramRun r = RunLritrx({"receive", "-", "--format", "cu8", "--sample-rate", "2.4e6", "--out", "stdin-out",
                            "--quiet"}, tmp.path(), "pass.cu8");
  ASSERT_EQ(r.status, 0) << r.err;
  ManifestOutcome o = CheckAgainstManifest(tmp.path() / "pass.cu8.json", tmp.path() / "stdin-out");
  EXPECT_EQ(o.exact, o.expected) << r.err;

  // A WAV streamed in: its header read from the pipe, its rate from there.
  ASSERT_EQ(RunLritrx(Join({"simulate", "--out", "pass.wav", "--content", "small", "--iq", "wav", "--ebn0", "6"},
                           kImpaired), tmp.path()).status, 0);
  ProgramRun w = RunLritrx({"receive", "-", "--format", "wav", "--out", "wav-out", "--quiet"}, tmp.path(), "pass.wav");
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_NE(w.err.find("standard input (WAV, 2.4 Msps)"), std::string::npos) << w.err;
  ManifestOutcome wo = CheckAgainstManifest(tmp.path() / "pass.wav.json", tmp.path() / "wav-out");
  EXPECT_EQ(wo.exact, wo.expected) << w.err;

  for (const char* symbols : {"soft", "soft-i8"}) {
    ProgramRun d = RunLritrx({"demod", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--out", "pass.sym",
                              "--symbols", symbols}, tmp.path());
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_NE(d.err.find("locked"), std::string::npos) << d.err;
    fs::remove_all(tmp.path() / "out");
    ProgramRun s = RunLritrx({"receive", "pass.sym", "--format", symbols, "--out", "out", "--quiet"}, tmp.path());
    ASSERT_EQ(s.status, 0) << s.err;
    ManifestOutcome so = CheckAgainstManifest(tmp.path() / "pass.cu8.json", tmp.path() / "out");
    EXPECT_EQ(so.exact, so.expected) << symbols << "\n" << s.err;
  }
}

// A dongle behind rtl_tcp: the program tunes it and receives the pass it plays.
TEST(IqInput, RtlTcpServer) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx(Join({"simulate", "--out", "pass.cu8", "--content", "small", "--iq", "cu8", "--ebn0", "6"},
                           kImpaired), tmp.path()).status, 0);
  std::string bytes = ReadText(tmp.path() / "pass.cu8");
  RtlTcpServer server(std::vector<uint8_t>(bytes.begin(), bytes.end()), 4);
  ProgramRun r = RunLritrx({"receive", "--rtl-tcp", server.address(), "--freq", "1694.1e6", "--gain", "40",
                            "--sample-rate", "2.4e6", "--out", "out", "--quiet"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  ManifestOutcome o = CheckAgainstManifest(tmp.path() / "pass.cu8.json", tmp.path() / "out");
  EXPECT_EQ(o.exact, o.expected) << r.err;
  const std::vector<std::pair<uint8_t, uint32_t>> tuned = {{0x02, 2400000}, {0x01, 1694100000}, {0x03, 1}, {0x04, 400}};
  EXPECT_EQ(server.received(), tuned);
}

// The demo over the whole path, and the operator's pictures.
TEST(IqInput, DemoAndPlots) {
  TempFolder tmp;
  ProgramRun demo = RunLritrx({"demo", "--iq", "cu8", "--content", "small", "--out", "demo"}, tmp.path());
  ASSERT_EQ(demo.status, 0) << demo.out << demo.err;
  EXPECT_NE(demo.out.find("files expected   7: 7 bit-exact"), std::string::npos) << demo.out;
  EXPECT_NE(demo.out.find("carrier offset +370"), std::string::npos) << demo.out;
  EXPECT_EQ(PngSize(tmp.path() / "demo/plots/constellation.png"), std::make_pair(256, 256));
  EXPECT_EQ(PngSize(tmp.path() / "demo/plots/spectrum.png"), std::make_pair(512, 256));
}

struct BadIq {
  std::vector<std::string> args;
  int status;
  const char* message;  // part of what standard error must say
};

// Options of the sample path that cannot be right: a message and a status,
// before anything is read or written.
TEST(IqArguments, ErrorsGiveMessageAndStatus) {
  TempFolder tmp;
  std::ofstream(tmp.path() / "pass.cu8") << std::string(4000, '\x80');
  std::ofstream(tmp.path() / "pass.raw") << std::string(4000, '\x80');
  std::ofstream(tmp.path() / "taken") << "x";
  const std::vector<BadIq> cases = {
      {{"receive", "pass.cu8", "--format", "cu8"}, 1, "need --sample-rate"},
      {{"receive", "pass.raw", "--sample-rate", "2.4e6"}, 1, "give --format"},
      {{"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "1e6"}, 2, "cannot work at 1000000"},
      {{"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--mode", "qpsk"}, 2, "--mode"},
      {{"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--search", "7e5"}, 2, "does not fit"},
      {{"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--alpha", "0"}, 2, "--alpha"},
      {{"receive", "pass.cu8", "--rtl-tcp", "127.0.0.1:1"}, 2, "takes the place of INPUT"},
      {{"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--gain", "40"}, 2, "need --rtl-tcp"},
      {{"receive", "--rtl-tcp", "nohost"}, 1, "HOST:PORT"},
      {{"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--plots", "taken/plots"}, 1,
       "cannot create plot folder"},
      {{"demod", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6"}, 2, "--out"},
      {{"demod", "pass.cu8", "--format", "soft", "--out", "x"}, 2, "--format must name samples"},
      {{"demod", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--out", "x", "--symbols", "bits"}, 2,
       "--symbols"},
      {{"demod", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--out", "taken/x"}, 1, "cannot write"},
      {{"simulate", "--out", "p.sym", "--cfo", "1000"}, 2, "needs --iq"},
      {{"simulate", "--out", "p.iq", "--iq", "cu4"}, 2, "--iq"},
      {{"simulate", "--out", "p.iq", "--iq", "cu8", "--sample-rate", "1e6"}, 2, "1.2 times"},
      {{"simulate", "--out", "p.iq", "--iq", "cu8", "--fade", "1"}, 2, "START,LENGTH"},
      {{"simulate", "--out", "p.iq", "--iq", "cu8", "--format", "cadu"}, 2, "exclude"},
  };
  for (const BadIq& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    ProgramRun run = RunLritrx(c.args, tmp.path());
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << line << "\n" << run.err;
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "x"));
  ProgramRun help = RunLritrx({"demod", "--help"}, tmp.path());
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: lritrx demod"), std::string::npos);
}

// A live dongle that keeps sending: SIGINT stops the run cleanly while it
// waits on the stream, and what was received is written.
TEST(IqInput, StopWhileTheDongleStreams) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx(Join({"simulate", "--out", "pass.cu8", "--content", "small", "--iq", "cu8", "--ebn0", "6"},
                           kImpaired), tmp.path()).status, 0);
  std::string bytes = ReadText(tmp.path() / "pass.cu8");
  RtlTcpServer server(std::vector<uint8_t>(bytes.begin(), bytes.end()), 3, "RTL0", /*holdOpen=*/true);
  RunningProgram run({"receive", "--rtl-tcp", server.address(), "-o", "out", "-q", "--stats-json", "stats.json",
                      "--stats-interval", "0.1", "--stats-log", "progress.jsonl"},
                     tmp.path());
  // The stream waits for more; the stop comes once the program has taken in
  // every sample sent, however slowly it got there (its interval lines say).
  const uint64_t samplesSent = bytes.size() / 2;
  auto samplesTaken = [&]() -> uint64_t {
    std::string log = ReadText(tmp.path() / "progress.jsonl");
    size_t end = log.rfind('\n');
    if (end == std::string::npos) return 0;
    size_t begin = log.rfind('\n', end - 1);
    Json line = Json::parse(log.substr(begin == std::string::npos ? 0 : begin + 1, end), nullptr, false);
    if (line.is_discarded() || !line.contains("demodulator")) return 0;
    return line["demodulator"].value("samples", uint64_t(0));
  };
  for (int i = 0; i < 1500 && samplesTaken() < samplesSent; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run.Signal(SIGINT);
  ProgramRun r = run.Wait();
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  ManifestOutcome o = CheckAgainstManifest(tmp.path() / "pass.cu8.json", tmp.path() / "out");
  EXPECT_EQ(o.exact, o.expected) << r.err;
  EXPECT_EQ(Demodulator(tmp.path() / "stats.json").value("locked", false), true);
}

// Where the noise wins, files go missing, but none is written wrong.
TEST(IqLowEbN0, WrittenFilesMatchOrAreAbsent) {
  TempFolder tmp;
  size_t exact = 0, missing = 0;
  for (const char* ebn0 : {"1.5", "3.5", "5"}) {
    ASSERT_EQ(RunLritrx(Join({"simulate", "--out", "pass.cu8", "--content", "small", "--iq", "cu8", "--ebn0", ebn0,
                              "--seed", "4"}, kImpaired), tmp.path()).status, 0);
    fs::remove_all(tmp.path() / "out");
    ProgramRun r = RunLritrx({"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--out", "out",
                              "--quiet"}, tmp.path());
    ASSERT_EQ(r.status, 0) << r.err;
    ManifestOutcome o = CheckAgainstManifest(tmp.path() / "pass.cu8.json", tmp.path() / "out");
    EXPECT_EQ(o.wrong, 0u) << ebn0;
    exact += o.exact;
    missing += o.missing;
  }
  // The levels span losing everything to keeping everything, so both outcomes were had.
  EXPECT_GT(exact, 0u);
  EXPECT_GT(missing, 0u);
}

// What a demodulator gives before it has a signal, ahead of a stream that
// starts between the two symbols of a pair: the pairing is regained once
// the signal is there; the noise is not taken for the channel.
TEST(IqChain, NoiseAheadOfAShiftedStream) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.sym", "--content", "small"}, tmp.path()).status, 0);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(128, 40);
  std::string stream;
  for (int i = 0; i < 300001; ++i) stream += char(std::clamp(int(std::lround(noise(random))), 0, 255));
  stream += ReadText(tmp.path() / "pass.sym");
  std::ofstream(tmp.path() / "late.sym", std::ios::binary) << stream;
  ProgramRun r = RunLritrx({"receive", "late.sym", "--out", "out", "--quiet"}, tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  ManifestOutcome o = CheckAgainstManifest(tmp.path() / "pass.sym.json", tmp.path() / "out");
  EXPECT_EQ(o.exact, o.expected) << r.err;
}

// A second of noise before the signal, then a fade of 20 dB for a second:
// the demodulator locks when the signal comes, loses the lock in the fade,
// regains it, and the files sent after the fade arrive.
TEST(IqFade, LockRegainedAndLaterFilesArrive) {
  SKIP_UNDER_SANITIZERS();
  TempFolder tmp;
  // The full pass: 8.3 s of signal from 1 s on, so that files start and
  // end after the fade.
  auto run = [&](const std::string& fade, const std::string& dir) {
    EXPECT_EQ(RunLritrx(Join({"simulate", "--out", "pass.cu8", "--iq", "cu8", "--lead", "1", "--ebn0", "6",
                              "--fade", fade}, kImpaired), tmp.path()).status, 0);
    ProgramRun r = RunLritrx({"receive", "pass.cu8", "--format", "cu8", "--sample-rate", "2.4e6", "--out", dir,
                              "--quiet", "--stats-json", dir + ".json"}, tmp.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return CheckAgainstManifest(tmp.path() / "pass.cu8.json", tmp.path() / dir);
  };
  // Fading from 2.5 s to 3.5 s; and, to compare, for good from 2.5 s.
  ManifestOutcome faded = run("2.5,1", "faded");
  Json d = Demodulator(tmp.path() / "faded.json");
  // Locked only once the signal was there, not on the noise before it.
  EXPECT_GE(d.value("seconds_to_lock", -1.0), 1.0);
  EXPECT_LT(d.value("seconds_to_lock", -1.0), 1.2);
  EXPECT_GE(d.value("lock_losses", 0), 1);
  EXPECT_EQ(d.value("locked", false), true);
  ManifestOutcome cut = run("2.5,100", "cut");
  EXPECT_EQ(faded.wrong + cut.wrong, 0u);
  EXPECT_GT(faded.exact, cut.exact) << "no file arrived after the fade";
  EXPECT_GT(cut.exact, 0u);  // and some before it
}

}  // namespace
