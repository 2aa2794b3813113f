#pragma once
// A processor record driven the way the public ProcessBuffer drives it, with
// its console captured, its log in a temporary folder and a fixed clock.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CapturedConsole.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "TempFolder.h"
#include "simulator/CaduBuilder.h"

namespace rx {

constexpr int kPublicThreshold = 5;  // what ProcessBuffer passes
// Enough bytes after the last CADU for it to be processed, but too few for
// one more step: the record is left as the last frame made it.
constexpr size_t kTailBytes = 1024;
constexpr size_t kCaduBits = 8 * sim::kCaduBytes;

// Block sizes that cut markers and frames at every kind of place.
inline const std::vector<size_t> kOddBlocks = {1, 700, 4096, 3, 1500, 8192, 17, 1021};

// Marker bits to flip so that a marker has that many wrong bits, and no
// window starting 1..15 bits later comes within 11 bits of the marker.
inline const std::vector<size_t> kMarkerFlips2 = {27, 31};
inline const std::vector<size_t> kMarkerFlips3 = {11, 18, 21};
inline const std::vector<size_t> kMarkerFlips5 = {11, 18, 21, 27, 29};
inline const std::vector<size_t> kMarkerFlips6 = {11, 18, 21, 27, 29, 31};
inline const std::vector<size_t> kMarkerFlips8 = {7, 14, 18, 19, 27, 28, 29, 31};
inline const std::vector<size_t> kMarkerDestroyed = {8, 12, 17, 18, 21, 27, 28, 29, 31};

// Frames of one channel with consecutive counters, each zone filled with a
// pattern of its own.
inline std::vector<sim::TransferFrame> Frames(uint32_t firstCounter, int count, int vcid = 5) {
  std::vector<sim::TransferFrame> frames;
  for (int i = 0; i < count; ++i) {
    uint32_t counter = firstCounter + static_cast<uint32_t>(i);
    frames.push_back(sim::MakeTransferFrame(sim::VcduHeader{1, 0, vcid, counter}, sim::kNoPacketStarts,
                                            static_cast<uint8_t>(counter * 37 + 11)));
  }
  return frames;
}

inline std::vector<uint8_t> WithTail(std::vector<uint8_t> stream) {
  stream.resize(stream.size() + kTailBytes, 0);
  return stream;
}

// Flips marker bits of CADU `cadu` in a stream whose CADUs start `shift`
// bits into the stream.
inline void FlipMarkerBits(std::vector<uint8_t>& stream, int cadu, const std::vector<size_t>& bits,
                           int shift = 0) {
  std::vector<size_t> positions;
  for (size_t b : bits) positions.push_back(static_cast<size_t>(cadu) * kCaduBits + shift + b);
  sim::FlipBits(stream, positions);
}

inline std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 126;  // 2026
  t.tm_mon = 11;
  t.tm_mday = 24;
  t.tm_hour = 13;
  t.tm_min = 45;
  t.tm_sec = 7;
  return t;
}

class ReceiverTest : public ::testing::Test {
 protected:
  // A fresh processor and console; Stop() ends them, for tests that run
  // several cases.
  void Start(int berRate = 100) {
    Stop();
    console = std::make_unique<CapturedConsole>();
    proc = std::make_unique<CGoesProcessor>();
    proc->settings.console = console->stream();
    proc->settings.logPath = logPath();
    proc->clock = FixedTime;
    ASSERT_EQ(proc->InitializeProcessor(false, false, berRate), 1);
  }
  void Stop() {
    if (proc) proc->UnInitializeProcessor();
    proc.reset();
    std::remove(logPath().c_str());
  }
  void TearDown() override { Stop(); }

  std::string text() { return console->text(); }
  size_t count(const std::string& needle) { return console->count(needle); }

  // Hands the stream over in blocks whose sizes cycle through `sizes`.
  void Feed(const std::vector<uint8_t>& stream, const std::vector<size_t>& sizes = kOddBlocks,
            int threshold = kPublicThreshold) {
    for (auto& block : sim::CutBlocks(stream, sizes))
      proc->ProcessLritDataBlock(block.data(), static_cast<int>(block.size()), threshold,
                                 proc->settings.logPath.c_str());
  }
  void FeedFrames(const std::vector<uint8_t>& stream, const std::vector<size_t>& sizes = kOddBlocks,
                  int threshold = kPublicThreshold) {
    Feed(WithTail(stream), sizes, threshold);
  }

  // For tests that take the receiver one step at a time: the whole stream
  // is buffered at once, and positions are offsets into the input buffer.
  void Load(const std::vector<uint8_t>& stream) {
    std::memcpy(proc->DataBuffer, stream.data(), stream.size());
    proc->CurrentDataPtr = proc->DataBuffer + stream.size();
  }
  int Step(int threshold = kPublicThreshold) {
    return proc->LRIT_Main(threshold, proc->settings.logPath.c_str());
  }
  void Steps(int n, int threshold = kPublicThreshold) {
    for (int i = 0; i < n; ++i) Step(threshold);
  }
  // Steps on while a step can still run.
  void StepToEnd(int threshold = kPublicThreshold) {
    while (proc->CurrentDataPtr - proc->syncSearchPtr >= 2048) Step(threshold);
  }
  ptrdiff_t Position() const { return proc->syncSearchPtr - proc->DataBuffer; }
  ptrdiff_t LastSync() const { return proc->lastSyncPtr - proc->DataBuffer; }
  // Steps until the search stands at `position`; false if it does not get
  // there within `limit` steps.
  bool StepTo(ptrdiff_t position, int threshold = kPublicThreshold, int limit = 10000) {
    for (int i = 0; i < limit && Position() != position; ++i) Step(threshold);
    return Position() == position;
  }
  bool StepToFrame(int32_t frames, int threshold = kPublicThreshold, int limit = 10000) {
    for (int i = 0; i < limit && proc->totalVcduFrames < frames; ++i) Step(threshold);
    return proc->totalVcduFrames == frames;
  }

  std::string logPath() const { return folder.str() + "testBER.log"; }

  TempFolder folder;
  std::unique_ptr<CapturedConsole> console;
  std::unique_ptr<CGoesProcessor> proc;
};

}  // namespace rx
