#pragma once
// Number of bits in which two byte strings of the same length differ,
// counted eight bytes at a time (with the CPU's bit count instruction where
// it has one).
#include <cstdint>

int BitsChanged(const uint8_t* before, const uint8_t* after, int length);
