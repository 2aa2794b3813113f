#include "Ombrith/OverlappedTraceback.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kMerge = 58;     // steps walked before the first output bit
constexpr uint32_t kConverge = 30;  // steps a guessed walk takes to meet the exact one
// Output bits per walk: the exact walk first pays for the merge, so it
// emits few; the two guessed walks share the rest.
constexpr uint32_t kFirstBits = 2, kSecondBits = 31, kThirdBits = 31;
static_assert(kFirstBits + kSecondBits + kThirdBits == 64);

struct Walk {
  uint32_t slot, state;

  // One step back, as viterbi::traceback takes it; returns the decision.
  uint32_t Back(const uint32_t (*paths)[2]) {
    const uint64_t word = std::rotl(uint64_t{paths[slot][0]} | uint64_t{paths[slot][1]} << 32, 5);
    const uint32_t d = static_cast<uint32_t>(std::rotr(word, static_cast<int>(state))) & 32;
    state = (state >> 1) | d;
    slot = (slot - 1) % 128;
    return d >> 5;
  }
};

// A walk that starts `steps` steps back from the newest slot in `state`.
Walk WalkFrom(uint32_t pi, uint32_t steps, uint32_t state) { return Walk{(pi - 1 - steps) % 128, state}; }

uint64_t Emit(const uint32_t (*paths)[2], Walk& walk, uint32_t count) {
  uint64_t bits = 0;
  for (uint32_t k = 0; k < count; ++k) bits |= uint64_t{walk.Back(paths)} << k;
  return bits;
}

}  // namespace

void OverlappedTraceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data) {
  constexpr uint32_t kSecondStart = kMerge + kFirstBits;    // step of the second walk's first bit
  constexpr uint32_t kThirdStart = kSecondStart + kSecondBits;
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
  uint64_t firstBits = 0, secondBits = 0, thirdBits = 0;
  for (uint32_t k = 0; k < kMerge - kConverge; ++k) {
    first.Back(paths);
    secondBits |= uint64_t{second.Back(paths)} << k;
    thirdBits |= uint64_t{third.Back(paths)} << k;
  }
  for (uint32_t k = kMerge - kConverge; k < kSecondBits; ++k) {
    if (k - (kMerge - kConverge) < kFirstBits) firstBits |= uint64_t{first.Back(paths)} << (k - (kMerge - kConverge));
    secondBits |= uint64_t{second.Back(paths)} << k;
    thirdBits |= uint64_t{third.Back(paths)} << k;
  }
  // A guess that missed: walk that part again from where the walk before it ended.
  if (first.state != secondGuess) {
    second = WalkFrom(pi, kSecondStart, first.state);
    secondBits = Emit(paths, second, kSecondBits);
  }
  if (second.state != thirdGuess) {
    third = WalkFrom(pi, kThirdStart, second.state);
    thirdBits = Emit(paths, third, kThirdBits);
  }
  // The first bit found is the last in time: bit 0 of byte 7.
  const uint64_t bits = firstBits | secondBits << kFirstBits | thirdBits << (kFirstBits + kSecondBits);
  uint8_t result[8];
  for (int byte = 0; byte < 8; ++byte) result[7 - byte] = static_cast<uint8_t>(bits >> (8 * byte));
  std::memcpy(proc_data, result, sizeof result);
}
