// A code block that passes Reed-Solomon may still be no frame of this link:
// a receiver artefact, or a frame of another service or spacecraft. Only
// version-1 transfer frames (of the chosen spacecraft, when one is chosen)
// go on to the counters and the packet layer.
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr int kTransferFrameVersion1 = 1;  // "01" in the two leading bits

void CountDrop(Sarnavel::Statistics& stats, Sarnavel::FrameDrop drop) {
  ++stats.framesDropped[static_cast<int>(drop)];
}

}  // namespace

bool CGoesProcessor::FrameOfThisLink() {
  const int version = rsDataFrame[0] >> 6;
  if (version != kTransferFrameVersion1) {
    CountDrop(stats, Sarnavel::FrameDrop::NotVersion1);
    return false;
  }
  const int spacecraft = ((rsDataFrame[0] & 0x3F) << 2) | (rsDataFrame[1] >> 6);
  if (settings.spacecraftId >= 0 && spacecraft != settings.spacecraftId) {
    CountDrop(stats, Sarnavel::FrameDrop::OtherSpacecraft);
    return false;
  }
  return true;
}
