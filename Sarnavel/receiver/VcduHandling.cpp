// The rest of a receiver step once a code block is cut out: Reed-Solomon
// decoding, the link statistics and their log, the missed-frame estimate,
// and handing good frames on to the packet layer.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Sarnavel/receiver/BitsChanged.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "Sarnavel/receiver/SaturatingCounter.h"
#include "Sarnavel/reedsolomon/ReedSolomon.h"

namespace {

constexpr int kCodeBlockBytes = 1020;
constexpr int kFillVcid = 63;
constexpr int kLogPeriodFrames = 500;
constexpr int kMaxTrustedCounterStep = 20;

}  // namespace

int CGoesProcessor::HandleVcdu(int syncSum, const char* BERFileName) {
  std::memcpy(uncorrectedFrame, rsDataFrame, kCodeBlockBytes);
  rsDecoder->Decode(rsDataFrame);
  rsFailedCodewords = rsDecoder->UncorrectableErrorsInFrame();
  // Codewords corrected in a frame that fails elsewhere still count.
  const int bitsChanged = BitsChanged(uncorrectedFrame, rsDataFrame, kCodeBlockBytes);
  viterbiErrs += static_cast<uint32_t>(bitsChanged);
  stats.correctedBits += static_cast<uint64_t>(bitsChanged);
  stats.correctedSymbols += rsDecoder->CorrectableErrorsInFrame();

  currentVcid = rsDataFrame[1] & 0x3F;
  vcduCounter = (static_cast<uint32_t>(rsDataFrame[2]) << 16) |
                (static_cast<uint32_t>(rsDataFrame[3]) << 8) | rsDataFrame[4];

  if (rsFailedCodewords > 0) {
    ++stats.framesDropped[static_cast<int>(Sarnavel::FrameDrop::ReedSolomon)];
    rsFrameErrors = WrappingAdd(rsFrameErrors, rsFailedCodewords);
    rsFailRun = SaturatingAdd(rsFailRun, 1);
    goodFrameRun = 0;
    Print(" \n Frame %d has Reed Solomon Error. Est. VCDU=%d Syncsum%d\n", totalVcduFrames,
          static_cast<int>(vcduCounter), syncSum);
    if (lockState == 3) lockState = 2;
    return 0;
  }

  if (lockState < 2) lockState = 2;
  lostFrameEstimate = 0;
  goodFrameRun = SaturatingAdd(goodFrameRun, 1);
  // A code block in sync, but not of this link: its counter means nothing here.
  if (!FrameOfThisLink()) return 0;
  prevFrameCounter = lastFrameCounter;
  lastFrameCounter = static_cast<int32_t>(vcduCounter);

  ReportLinkStatistics(syncSum, BERFileName);
  EstimateMissedFrames();

  rsFailRun = 0;
  unsyncedByteCount = 0;
  ++stats.framesGood;
  CountChannelFrame();
  if (currentVcid == kFillVcid) {
    ++stats.framesFill;
    return 0;
  }
  if (settings.frameAccepted) settings.frameAccepted(rsDataFrame, kCodeBlockBytes - 128);
  ExtractPackets();
  return 0;
}

void CGoesProcessor::ReportLinkStatistics(int syncSum, const char* BERFileName) {
  const uint32_t frames = static_cast<uint32_t>(totalVcduFrames);
  // A period of 0 or less turns the periodic line, and with it the log, off.
  const bool periodic = berRate > 0 && frames % static_cast<uint32_t>(berRate) == 0;
  if (!periodic && syncSum < 8) return;

  const double ber = viterbiErrs / (frames * 8192.0);
  Print("  Vit.BER=%4.3e   Viterbi Errs= %d   RS Frame Errors=%d   Missed VCDU Frames= %d   Total "
        "VCDU Frames=%d\n",
        ber, static_cast<int>(viterbiErrs), rsFrameErrors, missedVcduFrames, totalVcduFrames);

  if (frames % kLogPeriodFrames != 0) return;
  std::tm now = clock();
  char date[16];
  char time[16];
  std::strftime(date, sizeof date, "%m/%d/%y", &now);
  std::strftime(time, sizeof time, "%H:%M:%S", &now);
  // A link planted at the log's path is not followed.
  int log = ::open(BERFileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (log < 0) return;
  ::dprintf(log,
            "%s %s Vit.BER= %4.3e \tViterbi Errs= %d\tRS Frame Errors=%d Missed VCDU Frames= %d "
            "Total VCDU Frames=%d \n",
            date, time, ber, static_cast<int>(viterbiErrs), rsFrameErrors, missedVcduFrames,
            totalVcduFrames);
  ::close(log);
}

void CGoesProcessor::EstimateMissedFrames() {
  const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(lastFrameCounter) -
                                            static_cast<uint32_t>(prevFrameCounter));
  int64_t missed;
  if (step > 1 && step <= kMaxTrustedCounterStep) {
    missed = static_cast<int64_t>(step) - 1 - rsFailRun;
  } else if (unsyncedByteCount > 0 && step > kMaxTrustedCounterStep) {
    // A large jump is not trusted: the loss is estimated from the input
    // scanned without sync, one frame per 1020 positions.
    missed = static_cast<int64_t>(unsyncedByteCount / 1020) - rsFailRun;
  } else {
    return;
  }
  if (firstGapPending) {
    firstGapPending = 0;
    return;
  }
  if (missed > 0) missedVcduFrames = WrappingAdd(missedVcduFrames, static_cast<uint32_t>(missed));
}
