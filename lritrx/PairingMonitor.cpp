#include "lritrx/PairingMonitor.h"

#include <vector>

#include "Ombrith/Ombrith.h"
#include "lritrx/PairingCount.h"

namespace lritrx {
namespace {

// Symbols of one block that disagree with the encoding of `decoded` from
// `startState`; `compared` counts the symbols that carry information.
long Disagreeing(const uint8_t* symbols, const uint8_t* decoded, uint8_t startState, long& compared) {
  const PairingCount count = CountDisagreeing(symbols, decoded, startState);
  compared += count.compared;
  return count.differing;
}

}  // namespace

void PairingMonitor::Reset() {
  haveState_ = false;
  blocks_ = 0;
  compared_ = differing_ = 0;
}

double PairingMonitor::Add(const uint8_t* symbols, const uint8_t* decoded) {
  return Add(haveState_ ? CountDisagreeing(symbols, decoded, lastByte_) : PairingCount{}, decoded[7]);
}

double PairingMonitor::Add(const PairingCount& count, uint8_t lastByte) {
  if (haveState_) {
    compared_ += count.compared;
    differing_ += count.differing;
    totalCompared_ += count.compared;
    totalDiffering_ += count.differing;
    ++blocks_;
  }
  haveState_ = true;
  lastByte_ = lastByte;
  if (blocks_ < kWindowBlocks) return -1;
  double share = compared_ > 0 ? double(differing_) / double(compared_) : 0.0;
  blocks_ = 0;
  compared_ = differing_ = 0;
  return share;
}

double PairingMonitor::Disagreement(const uint8_t* symbols, size_t count) {
  Ombrith::Ombrith codec;
  const size_t blocks = count / 128;
  if (blocks < 3) return 0.0;
  // Call n gives the bytes of block n - 1; the first of those has no known
  // start state and is left out.
  std::vector<uint8_t> out(8 * blocks);
  codec.Decode27Block(symbols, blocks, out.data());
  long compared = 0, differing = 0;
  for (size_t n = 2; n < blocks; ++n)
    differing += Disagreeing(symbols + 128 * (n - 1), out.data() + 8 * (n - 1), out[8 * (n - 2) + 7], compared);
  return compared > 0 ? double(differing) / double(compared) : 0.0;
}

bool PairingMonitor::ShiftFitsBetter(const uint8_t* symbols, size_t count) {
  double asTheyStand = Disagreement(symbols, count);
  double shifted = Disagreement(symbols + 1, count);
  return shifted < 0.75 * asTheyStand;
}

}  // namespace lritrx
