#include "Ombrith/ReversedTraceback.h"

#include <cstddef>
#include <cstring>
#include <vector>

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

// A history as one walk of 122 steps leaves it (the decision of step s, 0 =
// the newest, in bit 121 - s; the first one output, step 58, in bit 63) as
// the block's 8 bytes: the first bit found is the last in time, bit 0 of
// byte 7.
void Output(uint64_t history, uint8_t* out) {
  const uint64_t bits = ReverseBits(history);
  uint8_t result[8];
  for (int byte = 0; byte < 8; ++byte) result[7 - byte] = static_cast<uint8_t>(bits >> (8 * byte));
  std::memcpy(out, result, sizeof result);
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
    Output((first[n] & 0xF) << 60 | (second[n] & kLow30) << kGuessedBits | (third[n] & kLow30), proc_data[n]);
  }
}

}  // namespace

void ReversedTraceback(const uint64_t* reversed, uint32_t pi, uint8_t* proc_data) {
  const Ring words[1] = {{reversed, pi}};
  uint8_t* const out[1] = {proc_data};
  Traceback<1>(words, out);
}

// Block j's walk starts from state 0 at the newest step of its span, 64
// steps below where the walk of the block above it started. Two walks in the
// same state at the same step stay together from there on, and walks from
// different states soon meet. So one long walk down a run of blocks, begun as
// its top block's own walk, gives every block's bytes: a block's own walk
// only has to be taken until it is seen in the long walk's state, which must
// happen before its first output step; a block whose walk has not met the
// long one by then is traced back alone.
namespace {

constexpr uint32_t kOwnSteps = kMerge;  // the last step at which a block's walk may still meet
constexpr uint32_t kGroup = 8;          // steps between checks for a meeting

struct Run {
  const uint64_t* end;
  size_t top;            // the run's highest block
  uint64_t along = 0;    // the long walk's history
};

bool Met(uint64_t a, uint64_t b) { return ((a ^ b) & 63) == 0; }

// Span k of each run (its block top - k, or the 58 steps below the run's
// lowest block when `tail`). Returns, per run, whether the block's own walk
// met the long one; after step 57 the block above it has all its bits.
template <int N>
void Span(Run (&runs)[N], size_t k, bool tail, uint8_t* proc_data, bool (&met)[N]) {
  const uint64_t* at[N];
  uint64_t own[N];
  for (int n = 0; n < N; ++n) {
    // The tail's span lies below the run's lowest block, below `end` for block 0.
    const ptrdiff_t block = static_cast<ptrdiff_t>(runs[n].top) - static_cast<ptrdiff_t>(k);
    at[n] = runs[n].end + (64 * block - 1);
    own[n] = 0;
    met[n] = tail || Met(own[n], runs[n].along);
  }
  uint32_t step = 0;
  // Both walks side by side until every block's own walk has met the long one.
  auto allMet = [&] {
    bool all = true;
    for (int n = 0; n < N; ++n) all = all && met[n];
    return all;
  };
  while (!allMet() && step < kOwnSteps) {
    const uint32_t last = step + kGroup < kOwnSteps ? step + kGroup : kOwnSteps;
    for (; step < last; ++step)
      for (int n = 0; n < N; ++n) {
        const Before words{at[n] + 1};
        Back(words, step, runs[n].along);
        Back(words, step, own[n]);
      }
    for (int n = 0; n < N; ++n) met[n] = met[n] || Met(own[n], runs[n].along);
  }
  for (; step < kOwnSteps; ++step)
    for (int n = 0; n < N; ++n) Back(Before{at[n] + 1}, step, runs[n].along);
  for (int n = 0; n < N; ++n)
    if (k > 0) Output(runs[n].along, proc_data + 8 * (runs[n].top - k + 1));
  if (tail) return;
  for (; step < 64; ++step)
    for (int n = 0; n < N; ++n) Back(Before{at[n] + 1}, step, runs[n].along);
}

// Runs [lo, lo + length) of equal length, N side by side.
template <int N>
void WalkRuns(const uint64_t* end, const size_t (&lo)[N], size_t length, uint8_t* proc_data,
              std::vector<size_t>& alone) {
  Run runs[N];
  for (int n = 0; n < N; ++n) runs[n] = Run{end, lo[n] + length - 1};
  bool met[N];
  for (size_t k = 0; k < length; ++k) {
    Span(runs, k, false, proc_data, met);
    for (int n = 0; n < N; ++n)
      if (!met[n]) alone.push_back(runs[n].top - k);
  }
  Span(runs, length, true, proc_data, met);
}

}  // namespace

void ReversedTracebacksBefore(const uint64_t* end, size_t blocks, uint8_t* proc_data) {
  std::vector<size_t> alone;
  // Four runs side by side keep the walks' chains from waiting on each other.
  const size_t quarter = blocks / 4;
  if (quarter > 0) WalkRuns<4>(end, {0, quarter, 2 * quarter, 3 * quarter}, quarter, proc_data, alone);
  if (blocks % 4 != 0) WalkRuns<1>(end, {4 * quarter}, blocks % 4, proc_data, alone);
  // A block's bytes from the long walk are right only where its own walk had
  // met it; the others as the single walk gives them.
  for (const size_t j : alone) {
    const Before words[1] = {{end + 64 * j}};
    uint8_t* const out[1] = {proc_data + 8 * j};
    Traceback<1>(words, out);
  }
}
