// Each virtual channel's own frame count and the frames missing from it by
// its own 24-bit counter. The cross-channel estimate printed in the link
// lines is another figure: consecutive frames of different channels have
// unrelated counters.
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr uint32_t kCounterMask = 0xFFFFFF;
// A step of half the counter's range or more is taken as the counter going
// back (a restart), not as millions of frames lost.
constexpr uint32_t kLargestForwardStep = 1u << 23;

}  // namespace

void CGoesProcessor::CountChannelFrame() {
  const int vc = currentVcid & (VC_COUNT - 1);
  const uint32_t counter = vcduCounter & kCounterMask;
  Sarnavel::VirtualChannelStatistics& figures = stats.virtualChannels[vc];
  ++figures.frames;
  if (channelCounterSeen[vc]) {
    // Modulo 2^24, so the wrap from 0xFFFFFF to 0 is a step of one.
    const uint32_t step = (counter - channelLastCounter[vc]) & kCounterMask;
    if (step > 1 && step < kLargestForwardStep) figures.framesMissing += step - 1;
  }
  channelCounterSeen[vc] = true;
  channelLastCounter[vc] = counter;
}
