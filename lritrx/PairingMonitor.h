#pragma once
// Watches whether the soft symbols reach the Viterbi decoder paired as they
// were sent. Each decoded block is encoded again and compared with the hard
// decisions of the symbols it came from: with the right pairing they differ
// only where the channel flipped a symbol (2 % at 6 dB); with the pairing
// shifted by one symbol the decoder's best path still differs in about one
// symbol in seven even on a clean channel. Inverted symbols decode to the
// complement, whose encoding is the inverted stream, so inversion does not
// look like a lost pairing.
//
// A high disagreement alone cannot tell a slip from a poor channel, so a
// suspicious window is settled by decoding its symbols afresh at both
// pairings and keeping the one that fits clearly better.
#include <cstddef>
#include <cstdint>

#include "lritrx/PairingCount.h"

namespace lritrx {

class PairingMonitor {
 public:
  static constexpr int kWindowBlocks = 16;
  // A window is suspicious above this share, and above the channel's usual
  // share by more than kMargin. A shifted pairing reads about 0.07 higher
  // than the right one even at 2 dB (0.10 against 0.17), where a window's
  // share varies by less than 0.01.
  static constexpr double kSuspicious = 0.06;
  static constexpr double kMargin = 0.03;

  // `symbols`: the 128 soft symbols of one block; `decoded`: the 8 bytes the
  // decoder gave for them. Returns the share of disagreeing symbols when a
  // window of blocks is complete, otherwise a negative number.
  double Add(const uint8_t* symbols, const uint8_t* decoded);
  // The same with the block's count already taken (CountDisagreeing of its
  // symbols and bytes from the last byte before them); `lastByte`: the
  // block's last decoded byte. The count of the first block after a Reset
  // is not used.
  double Add(const PairingCount& count, uint8_t lastByte);
  // After a fresh decoder: forget the history (the first block has no known
  // start state).
  void Reset();

  // Symbols compared, and those the decoder's path disagrees with (the
  // channel errors it corrected, while the pairing holds), since the start.
  long totalCompared() const { return totalCompared_; }
  long totalDiffering() const { return totalDiffering_; }

  // Disagreement of `count` symbols decoded by a fresh decoder.
  static double Disagreement(const uint8_t* symbols, size_t count);
  // True when the symbols fit clearly better one symbol later than as they
  // stand; `symbols` holds count + 1 symbols.
  static bool ShiftFitsBetter(const uint8_t* symbols, size_t count);

 private:
  bool haveState_ = false;
  uint8_t lastByte_ = 0;
  int blocks_ = 0;
  long compared_ = 0, differing_ = 0;
  long totalCompared_ = 0, totalDiffering_ = 0;
};

}  // namespace lritrx
