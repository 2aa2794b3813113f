// The input pages behind the search are given back to the system: a long
// stream's resident set stops growing, and nothing the receiver prints or
// writes changes.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "ReceiverFixture.h"
#include "simulator/Pass.h"

namespace {

using rx::ReceiverTest;

size_t ProcessResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t total = 0, resident = 0;
  statm >> total >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Resident bytes of the processor's input buffer, page by page.
size_t BufferResidentBytes(const CGoesProcessor& proc) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t from = reinterpret_cast<uintptr_t>(proc.DataBuffer) & ~(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(proc.DataBuffer) + BIG_BUFFER_SIZE;
  std::vector<unsigned char> resident((to - from + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) return SIZE_MAX;
  size_t pages = 0;
  for (unsigned char r : resident) pages += r & 1;
  return pages * page;
}

class SearchedInputReleaseTest : public ReceiverTest {
 protected:
  struct Growth {
    size_t bufferAt24MB, bufferAt56MB;  // resident bytes of the input buffer
    size_t process;                     // growth of the whole process in between
  };
  // 56 MB of frames in 64 kB blocks, resident memory measured after 24 MB,
  // once the working state is set up, and at the end.
  Growth LongStream() {
    const auto round = sim::BuildCaduStream(rx::Frames(1, 1000));  // 1,024,000 bytes
    for (int i = 0; i < 24; ++i) Feed(round, {65536});
    Growth g{};
    g.bufferAt24MB = BufferResidentBytes(*proc);
    const size_t before = ProcessResidentBytes();
    for (int i = 0; i < 32; ++i) Feed(round, {65536});
    g.bufferAt56MB = BufferResidentBytes(*proc);
    const size_t after = ProcessResidentBytes();
    g.process = after > before ? after - before : 0;
    EXPECT_EQ(proc->totalVcduFrames, 56000 - 1);  // the last frame waits for its lookahead
    EXPECT_EQ(proc->rsFrameErrors, 0);
    return g;
  }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPlainAllocator = false;  // its quarantine keeps freed blocks resident
#else
constexpr bool kPlainAllocator = true;
#endif

#ifdef __linux__
TEST_F(SearchedInputReleaseTest, ResidentSetStopsGrowingOnALongStream) {
  Start(1000000);
  const Growth released = LongStream();
  EXPECT_LT(released.bufferAt24MB, size_t{16} << 20);
  EXPECT_LT(released.bufferAt56MB, size_t{16} << 20);
  if (kPlainAllocator) {
    EXPECT_LT(released.process, size_t{8} << 20);
  }
  // The same stream with the pages kept: everything received stays
  // resident, so the measures above do see the buffer.
  Start(1000000);
  proc->releaseSearchedInput = false;
  const Growth kept = LongStream();
  EXPECT_GT(kept.bufferAt56MB, size_t{50} << 20);
  if (kPlainAllocator) {
    EXPECT_GT(kept.process, size_t{16} << 20);
  }
}
#endif

struct RunResult {
  std::string console;
  std::string log;
  std::vector<std::pair<std::string, std::string>> files;  // in writing order
  bool released = false;
};

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RunResult Receive(const std::vector<uint8_t>& stream, bool release, const TempFolder& folder) {
  std::filesystem::remove_all(folder.path() / "run");
  const std::string run = (folder.path() / "run").string() + "/";
  CapturedConsole console;
  CGoesProcessor proc;
  proc.settings.console = console.stream();
  proc.settings.lritFolder = folder.sub("run/lrit").string() + "/";
  proc.settings.emwinFolder = folder.sub("run/emwin").string() + "/";
  proc.settings.logPath = run + "link.log";
  proc.clock = rx::FixedTime;
  proc.releaseSearchedInput = release;
  RunResult result;
  proc.settings.fileWritten = [&](const std::string& path) {
    result.files.emplace_back(path, FileText(path));
  };
  if (proc.InitializeProcessor(false, true, 50) != 1) ADD_FAILURE() << "no processor";
  for (auto& block : sim::CutBlocks(stream, {65536, 1021, 300000, 7}))
    proc.ProcessLritDataBlock(block.data(), static_cast<int>(block.size()), rx::kPublicThreshold,
                              proc.settings.logPath.c_str());
  result.released = proc.inputReleasedUpTo > proc.DataBuffer;
  proc.UnInitializeProcessor();
  result.console = console.text();
  result.log = FileText(proc.settings.logPath);
  return result;
}

TEST(SearchedInputRelease, OutputAndConsoleAreTheSameWithAndWithoutIt) {
  // A pass with its files, sent again and again through the kinds of damage
  // that send the search back: noise, lost bytes, a bit slip, an inverted
  // stretch, frames beyond repair.
  const sim::Pass pass = sim::BuildPass(sim::PassContent::Small, 3);
  const std::vector<uint8_t> cadus = sim::BuildCaduStream(pass.frames);
  std::mt19937 rng(11);
  std::vector<uint8_t> stream;
  for (int round = 0; stream.size() < (size_t{24} << 20); ++round) {
    std::vector<uint8_t> part = cadus;
    sim::CorruptCodeword(part, sim::kCaduBytes * (pass.frames.size() / 3), 1, 17, rng);
    sim::DropBytes(part, sim::kCaduBytes * (2 * pass.frames.size() / 3) + 77, 300);
    if (round % 3 == 1) part = sim::ShiftBits(part, 3);
    if (round % 3 == 2) part = sim::Invert(part);
    const auto noise = sim::RandomBytes(5000 + 1000 * static_cast<size_t>(round), rng);
    stream.insert(stream.end(), noise.begin(), noise.end());
    stream.insert(stream.end(), part.begin(), part.end());
  }
  stream.resize(stream.size() + rx::kTailBytes, 0);

  TempFolder folder;
  const RunResult kept = Receive(stream, false, folder);
  const RunResult released = Receive(stream, true, folder);
  EXPECT_TRUE(released.released);
  EXPECT_FALSE(kept.released);
  EXPECT_GE(kept.files.size(), pass.files.size()) << pass.frames.size() << " frames a pass";
  EXPECT_EQ(released.files, kept.files);
  EXPECT_EQ(released.console, kept.console);
  EXPECT_EQ(released.log, kept.log);
}

}  // namespace
