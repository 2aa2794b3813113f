#include "Ombrith/ReversedTraceback.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint32_t kMerge = 58;     // steps walked before the first output bit
constexpr uint32_t kConverge = 30;  // steps a guessed walk takes to meet the exact one
constexpr uint32_t kFirstBits = 4, kGuessedBits = 30;
static_assert(kFirstBits + 2 * kGuessedBits == 64);

// The decision words by step back from the newest (0): in the ring of 128
// slots before `pi`, or in a plain array before `end`.
struct Ring {
  const uint64_t* words;
  uint32_t pi;
  uint64_t operator()(uint32_t step) const { return words[(pi - 1 - step) % 128]; }
};
struct Before {
  const uint64_t* end;
  uint64_t operator()(uint32_t step) const { return *(end - 1 - step); }
};

// One step back: the decision read at the reversed state joins the history
// as its new bit 0.
template <class Words>
[[gnu::always_inline]] inline void Back(const Words& words, uint32_t step, uint64_t& history) {
  const uint64_t word = words(step);
#if defined(__x86_64__)
  asm("btq %[h], %[w]\n\tadcq %[h], %[h]" : [h] "+r"(history) : [w] "r"(word) : "cc");
#else
  history = (history << 1) | ((word >> (history & 63)) & 1);
#endif
}

// `steps` steps back from step `first` (0 = the newest).
template <class Words>
[[gnu::always_inline]] inline void Walk(const Words& words, uint32_t first, uint32_t steps, uint64_t& history) {
  for (uint32_t k = 0; k < steps; ++k) Back(words, first + k, history);
}

uint64_t ReverseBits(uint64_t x) {
  x = __builtin_bswap64(x);
  x = ((x >> 1) & 0x5555555555555555u) | ((x & 0x5555555555555555u) << 1);
  x = ((x >> 2) & 0x3333333333333333u) | ((x & 0x3333333333333333u) << 2);
  return ((x >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((x & 0x0F0F0F0F0F0F0F0Fu) << 4);
}

// N tracebacks at once (of different blocks), their walks side by side.
template <int N, class Words>
void Traceback(const Words (&words)[N], uint8_t* const (&proc_data)[N]) {
  constexpr uint32_t kSecondStart = kMerge + kFirstBits;  // step of the second walk's first bit
  constexpr uint32_t kThirdStart = kSecondStart + kGuessedBits;
  constexpr uint64_t kLow30 = (uint64_t{1} << kGuessedBits) - 1;
  uint64_t first[N] = {}, second[N] = {}, third[N] = {};
  uint64_t secondGuess[N], thirdGuess[N];
  // The walks side by side, so that their chains overlap.
  for (uint32_t k = 0; k < kConverge; ++k)
    for (int n = 0; n < N; ++n) {
      Back(words[n], k, first[n]);
      Back(words[n], (kSecondStart - kConverge) + k, second[n]);
      Back(words[n], (kThirdStart - kConverge) + k, third[n]);
    }
  for (int n = 0; n < N; ++n) {
    secondGuess[n] = second[n] & 63;
    thirdGuess[n] = third[n] & 63;
  }
  for (uint32_t k = kConverge; k < kConverge + kGuessedBits; ++k)
    for (int n = 0; n < N; ++n) {
      Back(words[n], k, first[n]);
      Back(words[n], (kSecondStart - kConverge) + k, second[n]);
      Back(words[n], (kThirdStart - kConverge) + k, third[n]);
    }
  for (int n = 0; n < N; ++n) {
    Walk(words[n], kConverge + kGuessedBits, kSecondStart - kConverge - kGuessedBits, first[n]);
    // A guess that missed: walk that part again from where the walk before it ended.
    if ((first[n] & 63) != secondGuess[n]) {
      second[n] = first[n];
      Walk(words[n], kSecondStart, kGuessedBits, second[n]);
    }
    if ((second[n] & 63) != thirdGuess[n]) {
      third[n] = second[n];
      Walk(words[n], kThirdStart, kGuessedBits, third[n]);
    }
    // As one walk of 122 steps would leave it: the decision of step s (0 = the
    // newest) in bit 121 - s, the first one output (step 58) in bit 63.
    const uint64_t history = (first[n] & 0xF) << 60 | (second[n] & kLow30) << kGuessedBits | (third[n] & kLow30);
    // The first bit found is the last in time: bit 0 of byte 7.
    const uint64_t bits = ReverseBits(history);
    uint8_t result[8];
    for (int byte = 0; byte < 8; ++byte) result[7 - byte] = static_cast<uint8_t>(bits >> (8 * byte));
    std::memcpy(proc_data[n], result, sizeof result);
  }
}

}  // namespace

void ReversedTraceback(const uint64_t* reversed, uint32_t pi, uint8_t* proc_data) {
  const Ring words[1] = {{reversed, pi}};
  uint8_t* const out[1] = {proc_data};
  Traceback<1>(words, out);
}

void ReversedTracebacksBefore(const uint64_t* end, size_t blocks, uint8_t* proc_data) {
  size_t j = 0;
  for (; j + 2 <= blocks; j += 2) {
    const Before words[2] = {{end + 64 * j}, {end + 64 * (j + 1)}};
    uint8_t* const out[2] = {proc_data + 8 * j, proc_data + 8 * (j + 1)};
    Traceback<2>(words, out);
  }
  if (j < blocks) {
    const Before words[1] = {{end + 64 * j}};
    uint8_t* const out[1] = {proc_data + 8 * j};
    Traceback<1>(words, out);
  }
}
