#pragma once
// The decoder's traceback (viterbi::traceback) on decisions stored in the
// traceback's own order: one 64-bit word per step, bit rev6(n) holding the
// decision of state n (rev6 reverses the six bits of the state number).
//
// Walking back, the state is (state >> 1) | d << 5, so its reversal is
// (rev6(state) << 1 | d) & 63: a register that collects the decisions found,
// newest in bit 0, holds the reversed state in its low six bits, which is
// exactly the bit index that a variable bit test reads modulo 64. One step
// is then a bit test of the word and an add-with-carry of the register to
// itself. The output is cut in three overlapping walks as in
// OverlappedTraceback, with the same bytes in every case.
#include <cstddef>
#include <cstdint>

void ReversedTraceback(const uint64_t* reversed, uint32_t pi, uint8_t* proc_data);
// The same for `blocks` successive blocks of a plain array, two at a time:
// block j's newest step's word at end[64 j - 1], its oldest read at
// end[64 j - 122]; block j's 8 bytes to proc_data + 8 j.
void ReversedTracebacksBefore(const uint64_t* end, size_t blocks, uint8_t* proc_data);
