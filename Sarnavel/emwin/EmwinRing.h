#pragma once
// Circular moves over the EMWIN ring. Positions always stay inside
// [begin, end); copies of any length wrap as often as they need, so a small
// ring behaves like the full-sized one.
#include <cstddef>
#include <cstdint>

namespace emwin {

// The position `count` bytes after `at`.
uint8_t* RingAdvance(uint8_t* begin, uint8_t* end, uint8_t* at, size_t count);
// Copies `count` bytes from `data` into the ring at `at`; returns the position after them.
uint8_t* RingWrite(uint8_t* begin, uint8_t* end, uint8_t* at, const uint8_t* data, size_t count);
// Copies `count` bytes out of the ring from `at` into `out`.
void RingRead(const uint8_t* begin, const uint8_t* end, const uint8_t* at, uint8_t* out,
              size_t count);

}  // namespace emwin
