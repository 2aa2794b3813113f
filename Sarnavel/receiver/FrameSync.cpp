// Input buffering and frame synchronisation: the input buffer, the sync
// marker search at eight bit offsets under four lock levels, polarity
// recovery, and cutting out and derandomising each code block.
#include <bit>
#include <cinttypes>
#include <cstddef>
#include <cstring>

#include "Sarnavel/receiver/GoesProcessor.h"
#include "Sarnavel/receiver/SaturatingCounter.h"

namespace {

constexpr std::ptrdiff_t kStepLookahead = 2048;  // bytes a step needs beyond syncSearchPtr
constexpr int kCodeBlockBytes = 1020;
constexpr int32_t kLostSyncPositions = 102400;
// With Settings::decodeDespiteMarkerErrors, after a frame that failed
// decoding: the most wrong bits a marker may have for its block to be
// decoded regardless. A slipped stream (bits lost or repeated upstream)
// fails one frame, then shows no marker at all where one is expected (about
// 16 of 32 bits wrong); decoding blocks there would only delay the search
// by the three more failures the lock takes to go. While frames decode, a
// marker's errors do not matter.
constexpr int kMarkerErrorsAfterFailure = 12;

}  // namespace

int CGoesProcessor::ProcessLritDataBlock(uint8_t* ReadBuffer, int next_block_size,
                                         int resynch_thresh, const char* BERFileName) {
  if (next_block_size <= 0) return 1;
  stats.bytesSearched += static_cast<uint64_t>(next_block_size);

  auto runSteps = [&] {
    lostSync = 0;
    while (CurrentDataPtr - syncSearchPtr >= kStepLookahead && lostSync == 0)
      lostSync = LRIT_Main(resynch_thresh, BERFileName);
  };
  auto unprocessed = [&] { return static_cast<size_t>(CurrentDataPtr - syncSearchPtr); };

  const uint8_t* source = ReadBuffer;
  size_t remaining = static_cast<size_t>(next_block_size);
  while (true) {
    size_t room = static_cast<size_t>(DataBuffer + BIG_BUFFER_SIZE - CurrentDataPtr);
    if (remaining > room) {
      // Sizes, not pointers, are compared: CurrentDataPtr + n may not even be
      // a valid pointer. When the backlog is too large for the rest of the
      // block even after compaction, the search works through it first, past
      // lost-sync resets if need be, so that no byte is lost or written past
      // the buffer.
      while (unprocessed() + remaining > static_cast<size_t>(BIG_BUFFER_SIZE) &&
             unprocessed() >= static_cast<size_t>(kStepLookahead))
        runSteps();
      Print("CurrentDataPtr  = %" PRIuPTR " \n", reinterpret_cast<uintptr_t>(CurrentDataPtr));
      Print("next_block_size  = %zu \n", remaining);
      Print("DataBuffer + BIG_BUFFER_SIZE = %" PRIuPTR " \n",
            reinterpret_cast<uintptr_t>(DataBuffer + BIG_BUFFER_SIZE));
      Print("DataBuffer = %" PRIuPTR " \n", reinterpret_cast<uintptr_t>(DataBuffer));
      Print("BIG_BUFFER_SIZE = %i \n\n", BIG_BUFFER_SIZE);
      size_t kept = unprocessed();
      std::memmove(DataBuffer, syncSearchPtr, kept);
      parsePtr = syncSearchPtr = lastSyncPtr = DataBuffer;
      CurrentDataPtr = DataBuffer + kept;
      Print("\n\nBuffer Full \n Relocating unprocessed data \n ");
      room = static_cast<size_t>(BIG_BUFFER_SIZE) - kept;
    }
    // Only a block about as large as the whole buffer needs more than one
    // piece.
    size_t piece = remaining < room ? remaining : room;
    std::memcpy(CurrentDataPtr, source, piece);
    CurrentDataPtr += piece;
    source += piece;
    remaining -= piece;
    runSteps();
    if (remaining == 0) break;
  }
  ReleaseSearchedInput();
  return lostSync == 0 ? 1 : 0;
}

int CGoesProcessor::LRIT_Main(int resych_thresh, const char* BERFileName) {
  const int nearThreshold = resych_thresh < 6 ? resych_thresh : 6;

  if (unsyncedByteCount % 1024 == 1)
    Print("LRIT_Main::Detecting Unsynched Data=%d \r", unsyncedByteCount / 1024);
  if (CurrentDataPtr - syncSearchPtr < kStepLookahead) return 0;

  // The first position after a frame is where the next marker is expected.
  const bool expectedPosition = reloadSyncWindow != 0 && stats.codeBlocks > 0;
  if (reloadSyncWindow) {
    for (int i = 0; i < 4; ++i)
      syncWindow = (syncWindow << 8) | static_cast<uint8_t>(syncSearchPtr[i] ^ polarityMask);
    syncSearchPtr += 4;
    reloadSyncWindow = 0;
  }

  uint8_t next = static_cast<uint8_t>(*syncSearchPtr ^ polarityMask);
  // Set when the marker at the lock's offset failed although its code block
  // is to be decoded all the same, should no offset pass its test.
  int keptOffset = -1;
  int keptSyncSum = 0;
  // Where a block may be kept so, the header-error report waits for the
  // outcome: it tells of a block dropped.
  const bool mayKeep = expectedPosition && settings.decodeDespiteMarkerErrors;
  int reportedSum = -1;
  int reportedThreshold = 0;
  for (int k = 0; k < 8; ++k) {
    const int syncSum = std::popcount(syncWindow ^ syncWord);
    int threshold;
    if (static_cast<int64_t>(rsFailRun) + lostFrameEstimate > 3) {
      if (lockState != -1) {
        Print("Lock Status Changed From %d to %d\n", lockState, -1);
        ++stats.syncLosses;
      }
      lockState = -1;
      lockOffsetHeld = false;
      threshold = 0;
    } else {
      switch (lockState) {
        case 1: threshold = 2; break;
        case 2: threshold = nearThreshold; break;
        case 3: threshold = (k == lockedBitOffset) ? resych_thresh : nearThreshold; break;
        default: threshold = 0; break;
      }
    }

    if (syncSum <= threshold) return CutOutCodeBlock(k, syncSum, BERFileName);

    if (k == lastBlockBitOffset && mayKeep && lockOffsetHeld &&
        (rsFailRun == 0 || syncSum <= kMarkerErrorsAfterFailure)) {
      keptOffset = k;
      keptSyncSum = syncSum;
    }
    if (k == lockedBitOffset && headerErrorReport == 1) {
      if (mayKeep && lockOffsetHeld) {
        reportedSum = syncSum;
        reportedThreshold = threshold;
      } else {
        ReportMarkerRejected(syncSum, threshold, expectedPosition);
      }
    }
    syncWindow = (syncWindow << 1) | (next >> 7);
    next = static_cast<uint8_t>(next << 1);
  }
  if (keptOffset >= 0) {
    ++stats.markerOverrides;
    return CutOutCodeBlock(keptOffset, keptSyncSum, BERFileName);
  }
  if (reportedSum >= 0) ReportMarkerRejected(reportedSum, reportedThreshold, expectedPosition);

  // No sync at this position.
  ++syncSearchPtr;
  ++bytesSinceSync;
  goodFrameRun = 0;

  if (bytesSinceSync >= 1019 && bytesSinceSync <= 1029 &&
      static_cast<int64_t>(rsFailRun) + lostFrameEstimate < 2) {
    if (lockState == 1) lockState = 2;
  } else if (lockState == 2 || lockState == 3) {
    lockState = 1;
    lockOffsetHeld = false;
  }

  if (bytesSinceSync > 1024) {
    if (inversionTried) {
      polarityMask = static_cast<uint8_t>(~polarityMask);
      inversionTried = 0;
      bytesSinceSync = 0;
      lastSyncPtr = syncSearchPtr;
      overrunCount = 0;
    } else if (syncSeen) {
      if (++overrunCount == 3) {
        syncSearchPtr = lastSyncPtr;
        polarityMask = static_cast<uint8_t>(~polarityMask);
        inversionTried = 1;
        overrunCount = 0;
        syncSeen = 0;
      }
    } else {
      syncSearchPtr = lastSyncPtr;
      polarityMask = static_cast<uint8_t>(~polarityMask);
      inversionTried = 1;
      bytesSinceSync = 0;
    }
  }

  if (unsyncedByteCount > kLostSyncPositions) {
    Print(" GoesProcessor: Lost Synch \n");
    missedVcduFrames = 0;
    unsyncedByteCount = 0;
    return 1;
  }
  ++unsyncedByteCount;
  lostFrameEstimate = SaturatingAdd(lostFrameEstimate, unsyncedByteCount / 1020);
  return 0;
}

void CGoesProcessor::ReportMarkerRejected(int syncSum, int threshold, bool expectedPosition) {
  Print("Header Errors Exceeded Threshold\tSync Sum = (%d / %d ) \tBit Offset=%d  \n", syncSum, threshold,
        lockedBitOffset);
  headerErrorReport = 0;
  if (expectedPosition) ++stats.markerRejected;
}

// Sync found at bit offset k of the byte at syncSearchPtr.
int CGoesProcessor::CutOutCodeBlock(int k, int syncSum, const char* BERFileName) {
  lastBlockBitOffset = k;
  headerErrorReport = 1;
  if (goodFrameRun >= 3) {
    lockState = 3;
    lockedBitOffset = k;
    lockOffsetHeld = true;
  }
  bytesSinceSync = 0;
  overrunCount = 0;
  lastSyncPtr = syncSearchPtr;
  syncSeen = 1;
  reloadSyncWindow = 1;

  // The block starts k bits into the byte at syncSearchPtr.
  const uint8_t* in = syncSearchPtr;
  const uint8_t mask = polarityMask;
  if (k == 0) {
    for (int i = 0; i < kCodeBlockBytes; ++i)
      rsDataFrame[i] = static_cast<uint8_t>(in[i] ^ mask ^ pnSequence[i]);
  } else {
    for (int i = 0; i < kCodeBlockBytes; ++i) {
      unsigned pair = (static_cast<unsigned>(in[i] ^ mask) << 8) | static_cast<uint8_t>(in[i + 1] ^ mask);
      rsDataFrame[i] = static_cast<uint8_t>((pair >> (8 - k)) ^ pnSequence[i]);
    }
  }
  syncSearchPtr += kCodeBlockBytes;
  totalVcduFrames = WrappingAdd(totalVcduFrames, 1);
  ++stats.codeBlocks;
  return HandleVcdu(syncSum, BERFileName);
}
