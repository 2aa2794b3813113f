#pragma once
// The decoder's traceback (viterbi::traceback) in two overlapping walks.
// Walking back is one long chain of dependent steps; here a second walk
// starts from a guessed state 30 steps before the second half of the output
// and runs alongside the first. Survivor paths merge within a few dozen
// steps, so the guess nearly always meets the first walk's state; where it
// does not, the second half is walked again from the right state. The bytes
// are those of the single walk in every case.
#include <cstdint>

void TwoWalkTraceback(const uint32_t (*paths)[2], uint32_t pi, uint8_t* proc_data);
