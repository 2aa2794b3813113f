#include "Ombrith/TwoWalkTraceback.h"

#include <bit>
#include <cstring>

namespace {

constexpr uint32_t kMerge = 58;     // steps walked before the first output bit
constexpr uint32_t kHalf = 32;      // output bits per walk
constexpr uint32_t kConverge = 30;  // steps the second walk takes to meet the first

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

}  // namespace

void TwoWalkTraceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data) {
  const uint32_t newest = pi - 1;
  Walk first{newest % 128, 0};
  // Steps of the first walk that run before the second starts.
  constexpr uint32_t kLead = kMerge - kConverge;
  Walk second{(newest - kMerge - kHalf + kConverge) % 128, 0};
  for (uint32_t k = 0; k < kLead; ++k) first.Back(paths);
  for (uint32_t k = 0; k < kConverge; ++k) {
    first.Back(paths);
    second.Back(paths);
  }
  const uint32_t guess = second.state;
  uint64_t early = 0, late = 0;
  for (uint32_t k = 0; k < kHalf; ++k) {
    early |= uint64_t{first.Back(paths)} << k;
    late |= uint64_t{second.Back(paths)} << k;
  }
  if (first.state != guess) {
    Walk again{(newest - kMerge - kHalf) % 128, first.state};
    late = 0;
    for (uint32_t k = 0; k < kHalf; ++k) late |= uint64_t{again.Back(paths)} << k;
  }
  // The first bit found is the last in time: bit 0 of byte 7.
  const uint64_t bits = early | late << kHalf;
  uint8_t result[8];
  for (int byte = 0; byte < 8; ++byte) result[7 - byte] = static_cast<uint8_t>(bits >> (8 * byte));
  std::memcpy(proc_data, result, sizeof result);
}
