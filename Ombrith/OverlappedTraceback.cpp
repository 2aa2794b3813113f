#include "Ombrith/OverlappedTraceback.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kMerge = 58;     // steps walked before the first output bit
constexpr uint32_t kConverge = 30;  // steps a guessed walk takes to meet the exact one
// Output bits per walk: the exact walk first pays for the merge, so it
// emits few; the two guessed walks share the rest, six at a time.
constexpr uint32_t kFirstBits = 4, kGuessedBits = 30;
static_assert(kFirstBits + 2 * kGuessedBits == 64 && kGuessedBits % 6 == 0);

struct Walk {
  uint32_t slot, state;

  // One step back, as viterbi::traceback takes it. The decision lands in
  // bit 5 of the state, so the state always holds the last six decisions,
  // the earliest found in bit 0: sampling it every six steps collects the
  // output without handling each bit.
  void Back(const uint32_t (*paths)[2]) {
    const uint64_t word = std::rotl(uint64_t{paths[slot][0]} | uint64_t{paths[slot][1]} << 32, 5);
    state = (state >> 1) | (static_cast<uint32_t>(std::rotr(word, static_cast<int>(state))) & 32);
    slot = (slot - 1) % 128;
  }
};

// A walk that starts `steps` steps back from the newest slot in `state`.
Walk WalkFrom(uint32_t pi, uint32_t steps, uint32_t state) { return Walk{(pi - 1 - steps) % 128, state}; }

// The decisions of the next kGuessedBits steps, the first found in bit 0.
uint64_t Emit(const uint32_t (*paths)[2], Walk& walk) {
  uint64_t bits = 0;
  for (uint32_t e = 0; e < kGuessedBits; e += 6) {
    for (int k = 0; k < 6; ++k) walk.Back(paths);
    bits |= uint64_t{walk.state} << e;
  }
  return bits;
}

}  // namespace

void OverlappedTraceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data) {
  constexpr uint32_t kSecondStart = kMerge + kFirstBits;  // step of the second walk's first bit
  constexpr uint32_t kThirdStart = kSecondStart + kGuessedBits;
  Walk first = WalkFrom(pi, 0, 0);
  Walk second = WalkFrom(pi, kSecondStart - kConverge, 0);
  Walk third = WalkFrom(pi, kThirdStart - kConverge, 0);
  // The three walks run side by side, so that their chains overlap.
  for (uint32_t k = 0; k < kConverge; ++k) {
    first.Back(paths);
    second.Back(paths);
    third.Back(paths);
  }
  const uint32_t secondGuess = second.state, thirdGuess = third.state;
  uint64_t secondBits = 0, thirdBits = 0;
  for (uint32_t e = 0; e < kGuessedBits; e += 6) {
    for (int k = 0; k < 6; ++k) {
      first.Back(paths);
      second.Back(paths);
      third.Back(paths);
    }
    secondBits |= uint64_t{second.state} << e;
    thirdBits |= uint64_t{third.state} << e;
  }
  // The exact walk ends with its own bits, the newest six decisions in its state.
  static_assert(kFirstBits <= 6 && kConverge + kGuessedBits + kFirstBits >= kSecondStart);
  for (uint32_t k = kConverge + kGuessedBits; k < kSecondStart; ++k) first.Back(paths);
  const uint64_t firstBits = first.state >> (6 - kFirstBits);
  // A guess that missed: walk that part again from where the walk before it ended.
  if (first.state != secondGuess) {
    second = WalkFrom(pi, kSecondStart, first.state);
    secondBits = Emit(paths, second);
  }
  if (second.state != thirdGuess) {
    third = WalkFrom(pi, kThirdStart, second.state);
    thirdBits = Emit(paths, third);
  }
  // The first bit found is the last in time: bit 0 of byte 7.
  const uint64_t bits = firstBits | secondBits << kFirstBits | thirdBits << (kFirstBits + kGuessedBits);
  uint8_t result[8];
  for (int byte = 0; byte < 8; ++byte) result[7 - byte] = static_cast<uint8_t>(bits >> (8 * byte));
  std::memcpy(proc_data, result, sizeof result);
}
