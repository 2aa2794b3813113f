// The frame-level and float input forms: what the host restores before the
// chain, and whole passes in each form through the real program.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "CaseNames.h"
#include "RunProgram.h"
#include "TempFolder.h"
#include "lritrx/input/CaduRestorer.h"
#include "lritrx/input/FloatSymbols.h"
#include "simulator/CaduBuilder.h"
#include "simulator/Manifest.h"
#include "simulator/Sha256.h"

namespace {

namespace fs = std::filesystem;
using lritrx::CaduRestorer;

std::vector<sim::TransferFrame> SomeFrames(int count) {
  std::vector<sim::TransferFrame> frames;
  std::mt19937 rng(7);
  for (int i = 0; i < count; ++i) {
    sim::TransferFrame f = sim::MakeTransferFrame({1, 42, 5, uint32_t(100 + i)}, 0);
    for (int b = sim::kZoneOffset; b < sim::kFrameBytes; ++b) f[size_t(b)] = uint8_t(rng());
    frames.push_back(f);
  }
  return frames;
}

// Feeds `input` in blocks whose sizes cycle through `sizes`.
std::vector<uint8_t> RestoreInBlocks(CaduRestorer& restorer, const std::vector<uint8_t>& input,
                                     const std::vector<size_t>& sizes) {
  std::vector<uint8_t> out;
  size_t at = 0;
  for (size_t i = 0; at < input.size(); ++i) {
    size_t n = std::min(sizes[i % sizes.size()], input.size() - at);
    restorer.Restore(input.data() + at, n, out);
    at += n;
  }
  return out;
}

struct SplitCase {
  const char* what;
  std::vector<size_t> sizes;
};

class RestoredCadus : public ::testing::TestWithParam<SplitCase> {};

// Bare frames become exactly the CADUs the simulator sends, whatever the
// blocks they arrive in.
TEST_P(RestoredCadus, VcdusBecomeTheSentCadus) {
  auto frames = SomeFrames(5);
  std::vector<uint8_t> vcdus;
  for (const auto& f : frames) vcdus.insert(vcdus.end(), f.begin(), f.end());
  CaduRestorer restorer(CaduRestorer::Kind::Vcdu);
  EXPECT_EQ(RestoreInBlocks(restorer, vcdus, GetParam().sizes), sim::BuildCaduStream(frames));
  EXPECT_EQ(restorer.heldBytes(), 0u);
}

// Derandomised CADUs get their pseudo-noise back; the marker is kept.
TEST_P(RestoredCadus, PlainCadusAreRandomisedAgain) {
  auto frames = SomeFrames(5);
  std::vector<uint8_t> sent = sim::BuildCaduStream(frames), plain = sent;
  const auto& pn = sim::PseudoNoise();
  for (size_t at = 0; at < plain.size(); at += 1024)
    for (size_t i = 0; i < 1020; ++i) plain[at + 4 + i] ^= pn[i];
  CaduRestorer restorer(CaduRestorer::Kind::PlainCadu);
  EXPECT_EQ(RestoreInBlocks(restorer, plain, GetParam().sizes), sent);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RestoredCadus,
                         ::testing::Values(SplitCase{"whole", {100000}}, SplitCase{"one byte", {1}},
                                           SplitCase{"record less one", {891, 1023}},
                                           SplitCase{"odd sizes", {7, 1500, 3, 2048}}),
                         testnames::ByWhat());

TEST(RestoredCadus, UnfinishedRecordIsHeldNotGuessed) {
  auto frames = SomeFrames(2);
  std::vector<uint8_t> vcdus(frames[0].begin(), frames[0].end());
  vcdus.insert(vcdus.end(), frames[1].begin(), frames[1].begin() + 500);
  CaduRestorer restorer(CaduRestorer::Kind::Vcdu);
  std::vector<uint8_t> out;
  restorer.Restore(vcdus.data(), vcdus.size(), out);
  EXPECT_EQ(out.size(), 1024u);
  EXPECT_EQ(restorer.heldBytes(), 500u);
}

struct FloatCase {
  float value;
  uint8_t soft;
};

// The sign is the bit; +-1.0 is full scale, beyond it clips; NaN carries no
// information.
TEST(FloatSymbols, ScaleAndSign) {
  const FloatCase cases[] = {
      {0.0f, 128},  {-0.0f, 128}, {1.0f, 255},        {-1.0f, 1},   {0.5f, 192},
      {-0.5f, 64},  {3.0f, 255},  {-1e30f, 1},        {1e-4f, 128}, {0.01f, 129},
      {NAN, 128},   {INFINITY, 255}, {-INFINITY, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(int(lritrx::SoftFromFloat(c.value)), int(c.soft)) << c.value;
}

TEST(FloatSymbols, LittleEndianFloatsSplitAnywhere) {
  const float values[] = {0.25f, -0.75f, 1.0f, -2.0f, 0.0f};
  std::vector<uint8_t> bytes;
  for (float v : values) {
    uint32_t bits = std::bit_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(bits >> (8 * b)));
  }
  const std::vector<uint8_t> expected = {160, 33, 255, 1, 128};
  for (size_t step : {1u, 2u, 3u, 5u, 20u}) {
    lritrx::FloatSymbolReader reader;
    std::vector<uint8_t> soft;
    for (size_t at = 0; at < bytes.size(); at += step)
      reader.Convert(bytes.data() + at, std::min(step, bytes.size() - at), soft);
    EXPECT_EQ(soft, expected) << step;
    EXPECT_EQ(reader.heldBytes(), 0u);
  }
}

size_t ExactFiles(const fs::path& manifestPath, const fs::path& outDir, size_t& expected) {
  auto manifest = sim::ParseManifest(ReadText(manifestPath));
  EXPECT_TRUE(manifest.has_value());
  size_t exact = 0;
  expected = manifest ? manifest->files.size() : 0;
  if (!manifest) return 0;
  for (const auto& f : manifest->files) {
    std::string bytes = ReadText(outDir / f.folder / f.name);
    if (bytes.size() == f.bytes &&
        sim::Sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) == f.sha256)
      ++exact;
  }
  return exact;
}

class FormatPass : public ::testing::TestWithParam<const char*> {};

// A pass written in each form by `simulate` is received bit-exact.
TEST_P(FormatPass, EveryFileBitExact) {
  TempFolder tmp;
  ProgramRun s = RunLritrx({"simulate", "--out", "pass.in", "--content", "small", "--format", GetParam()},
                           tmp.path());
  ASSERT_EQ(s.status, 0) << s.err;
  ProgramRun r = RunLritrx({"receive", "pass.in", "--format", GetParam(), "--out", "out", "--quiet"},
                           tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  size_t expected = 0;
  EXPECT_EQ(ExactFiles(tmp.path() / "pass.in.json", tmp.path() / "out", expected), expected) << r.err;
  EXPECT_GE(expected, 7u);
}

INSTANTIATE_TEST_SUITE_P(Forms, FormatPass, ::testing::Values("vcdu", "cadu-plain", "soft-f32"),
                         [](const auto& info) { return testnames::Identifier(info.param); });

// The VCDU file's size is a whole number of frames, the float file four
// bytes a symbol.
TEST(FormatPass, SimulatedFormsHaveTheirRecordSizes) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "p.vcdu", "--content", "small", "--format", "vcdu"}, tmp.path()).status, 0);
  ASSERT_EQ(RunLritrx({"simulate", "--out", "p.sym", "--content", "small"}, tmp.path()).status, 0);
  ASSERT_EQ(RunLritrx({"simulate", "--out", "p.f32", "--content", "small", "--format", "soft-f32"}, tmp.path()).status, 0);
  auto manifest = sim::ParseManifest(ReadText(tmp.path() / "p.vcdu.json"));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(fs::file_size(tmp.path() / "p.vcdu"), manifest->frames * 892);
  EXPECT_EQ(fs::file_size(tmp.path() / "p.f32"), 4 * fs::file_size(tmp.path() / "p.sym"));
}

// The input ends right after the frame that completes the last file, its
// frames at a bit offset: the padding that lets the processor cut out that
// frame is enough, and adds no frame of its own.
TEST(EndOfInput, LastFrameAtABitOffsetIsHandled) {
  TempFolder tmp;
  ASSERT_EQ(RunLritrx({"simulate", "--out", "pass.cadu", "--content", "small", "--format", "cadu"},
                      tmp.path()).status, 0);
  std::string text = ReadText(tmp.path() / "pass.cadu");
  std::vector<uint8_t> cadus(text.begin(), text.end());
  // Without the trailing fill frames (VCID 63; byte 1 of the frame is
  // randomised with 0x48), so that the input ends with a data frame.
  size_t end = cadus.size();
  while (end >= 1024 && ((cadus[end - 1024 + 5] ^ 0x48) & 0x3F) == 63) end -= 1024;
  ASSERT_LT(end, cadus.size());
  cadus.resize(end);
  std::vector<uint8_t> shifted = sim::ShiftBits(cadus, 3);
  shifted.pop_back();  // ends within the last frame's final byte
  std::ofstream(tmp.path() / "cut.bits", std::ios::binary)
      .write(reinterpret_cast<const char*>(shifted.data()), long(shifted.size()));
  ProgramRun r = RunLritrx({"receive", "cut.bits", "--format", "bits", "--out", "out", "--quiet",
                            "--publish-frames", "tcp://127.0.0.1:0"},  // no one listens: counted only
                           tmp.path());
  ASSERT_EQ(r.status, 0) << r.err;
  size_t expected = 0;
  EXPECT_EQ(ExactFiles(tmp.path() / "pass.cadu.json", tmp.path() / "out", expected), expected) << r.err;
  auto manifest = sim::ParseManifest(ReadText(tmp.path() / "pass.cadu.json"));
  ASSERT_TRUE(manifest);
  size_t fillCut = (text.size() - end) / 1024;
  EXPECT_NE(r.err.find("published " + std::to_string(manifest->frames - manifest->fillFrames) + " frames"),
            std::string::npos) << r.err << " (" << fillCut << " fill frames cut)";
}

}  // namespace
