// The input buffer: blocks of any size, the relocation when it fills, and
// the backlog that noise leaves behind.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "ConsoleLines.h"
#include "ReceiverFixture.h"

namespace {

using rx::ReceiverTest;

TEST_F(ReceiverTest, EmptyOrNegativeBlockChangesNothing) {
  Start();
  uint8_t some[3000] = {};
  proc->ProcessLritDataBlock(some, 100, rx::kPublicThreshold, logPath().c_str());
  const std::string before = text();
  for (int size : {0, -1, INT_MIN}) {
    EXPECT_EQ(proc->ProcessLritDataBlock(nullptr, size, rx::kPublicThreshold, logPath().c_str()), 1);
    EXPECT_EQ(proc->CurrentDataPtr, proc->DataBuffer + 100) << size;
    EXPECT_EQ(proc->syncSearchPtr, proc->DataBuffer) << size;
  }
  EXPECT_EQ(text(), before);
}

TEST_F(ReceiverTest, StepsWaitFor2048BufferedBytes) {
  Start();
  std::vector<uint8_t> zeros(2048, 0);
  Feed(std::vector<uint8_t>(zeros.begin(), zeros.end() - 1), {2047});
  EXPECT_EQ(proc->syncSearchPtr, proc->DataBuffer);
  Feed({0}, {1});
  EXPECT_EQ(proc->syncSearchPtr, proc->DataBuffer + 5);  // window loaded, one position stepped
}

// The relocation lines of `text`, rebuilt from the numbers printed in them;
// the buffer's addresses must be printed whole.
std::string PrintedRelocation(const std::string& text, const CGoesProcessor& proc) {
  auto current = rx::NumbersAfter(text, "CurrentDataPtr  = ");
  auto size = rx::NumbersAfter(text, "next_block_size  = ");
  if (current.empty() || size.empty()) return "no relocation lines";
  uintptr_t buffer = reinterpret_cast<uintptr_t>(proc.DataBuffer);
  return rx::RelocationText(current[0], size[0], buffer + BIG_BUFFER_SIZE, buffer);
}

TEST_F(ReceiverTest, RelocationPastAHundredMillionBytesLosesNoFrame) {
  Start(1000000);
  // 100 rounds of 1000 frames, 102,400,000 bytes: a frame cut or shifted
  // by the move fails decoding, a lost one is missing from the count.
  const auto round = sim::BuildCaduStream(rx::Frames(1, 1000));
  std::vector<uint8_t> stream;
  for (int i = 0; i < 100; ++i) stream.insert(stream.end(), round.begin(), round.end());
  FeedFrames(stream, {8192, 4093, 65536, 777});

  EXPECT_EQ(proc->totalVcduFrames, 100000);
  EXPECT_EQ(proc->rsFrameErrors, 0);
  EXPECT_EQ(proc->lastFrameCounter, 1000);
  EXPECT_EQ(proc->unsyncedByteCount, 0);

  EXPECT_EQ(count(PrintedRelocation(text(), *proc)), 1u) << text();
  EXPECT_EQ(count("Buffer Full"), 1u);
  // The block that did not fit was appended behind what was left unsearched.
  const uint64_t current = rx::NumbersAfter(text(), "CurrentDataPtr  = ")[0];
  EXPECT_GT(current + rx::NumbersAfter(text(), "next_block_size  = ")[0],
            reinterpret_cast<uintptr_t>(proc->DataBuffer) + BIG_BUFFER_SIZE);
}

TEST_F(ReceiverTest, BacklogLargerThanTheRoomLeftIsWorkedOffFirst) {
  // 99.5 MB still unsearched: 600 kB of noise, then copies of one frame. A
  // 1 MB block of new frames cannot fit until the search has worked through
  // part of the noise, past its lost-sync resets.
  Start(1000000);
  const size_t backlog = 99500000;
  const size_t noise = 600000;
  std::memset(proc->DataBuffer, 0x55, noise);
  const auto copy = sim::BuildCadu(rx::Frames(7, 1)[0]);
  const size_t copies = (backlog - noise) / sim::kCaduBytes;
  for (size_t i = 0; i < copies; ++i)
    std::memcpy(proc->DataBuffer + noise + i * sim::kCaduBytes, copy.data(), copy.size());
  proc->CurrentDataPtr = proc->DataBuffer + noise + copies * sim::kCaduBytes;

  const int newFrames = 1000;
  auto block = sim::BuildCaduStream(rx::Frames(1000, newFrames));
  proc->ProcessLritDataBlock(block.data(), static_cast<int>(block.size()), rx::kPublicThreshold,
                             logPath().c_str());
  EXPECT_EQ(count(PrintedRelocation(text(), *proc)), 1u) << text();
  EXPECT_EQ(rx::NumbersAfter(text(), "next_block_size  = "), std::vector<uint64_t>{block.size()});
  EXPECT_GE(count(" GoesProcessor: Lost Synch \n"), 5u);
  ASSERT_LE(proc->CurrentDataPtr, proc->DataBuffer + BIG_BUFFER_SIZE);
  EXPECT_EQ(std::memcmp(proc->CurrentDataPtr - block.size(), block.data(), block.size()), 0);

  // Each further call goes on to its next reset until the noise is behind.
  std::vector<uint8_t> tail(rx::kTailBytes, 0);
  for (int call = 0; call < 100 && proc->lastFrameCounter != 1000 + newFrames - 1; ++call)
    proc->ProcessLritDataBlock(tail.data(), call == 0 ? static_cast<int>(tail.size()) : 1,
                               rx::kPublicThreshold, logPath().c_str());
  EXPECT_EQ(proc->totalVcduFrames, static_cast<int32_t>(copies) + newFrames);
  EXPECT_EQ(proc->rsFrameErrors, 0);
  EXPECT_EQ(count("Buffer Full"), 1u);
}

TEST_F(ReceiverTest, EndlessNoiseDoesNotOverflowTheLossCounters) {
  Start();
  proc->lostFrameEstimate = INT32_MAX - 10;
  proc->unsyncedByteCount = 100000;
  std::mt19937 rng(11);
  Feed(sim::RandomBytes(10000, rng), {10000});
  EXPECT_EQ(count(" GoesProcessor: Lost Synch \n"), 1u);
  EXPECT_GT(proc->lostFrameEstimate, 3);  // still forces the exact-marker search

  FeedFrames(sim::BuildCaduStream(rx::Frames(1, 6)), {10000});
  EXPECT_EQ(proc->totalVcduFrames, 6);
  EXPECT_EQ(proc->lockState, 3);
  EXPECT_EQ(proc->lostFrameEstimate, 0);
}

TEST_F(ReceiverTest, RunningTotalsWrapAtTwoToThe32) {
  Start(1);
  proc->totalVcduFrames = INT32_MAX;
  proc->rsFrameErrors = INT32_MAX;
  auto stream = sim::BuildCaduStream(rx::Frames(1, 2));
  std::mt19937 rng(2);
  sim::CorruptCodeword(stream, sim::kCaduBytes, 2, 17, rng);
  FeedFrames(stream);
  EXPECT_EQ(proc->totalVcduFrames, INT32_MIN + 1);
  EXPECT_EQ(proc->rsFrameErrors, INT32_MIN);
  EXPECT_EQ(count(" \n Frame -2147483647 has Reed Solomon Error. Est. VCDU=2 Syncsum0\n"), 1u);
}

}  // namespace
