#pragma once
// The decoder's traceback (viterbi::traceback) in three overlapping walks.
// Walking back is one long chain of dependent steps; here the output is cut
// in parts, and the walk of each later part starts from a guessed state 30
// steps before it and runs alongside the others. Survivor paths merge within
// a few dozen steps, so a guess nearly always meets the state where the walk
// before it ends; where it does not, that part is walked again from the
// right state. The bytes are those of the single walk in every case.
#include <cstdint>

void OverlappedTraceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data);
