#pragma once
// One read of what the input has now, up to `capacity` bytes: a file gives
// whole blocks, a pipe, a terminal or a network stream what has arrived,
// so that a live stream is handled as it comes rather than a block late.
// 0 at the end of the input or on an error (then `failed` is set).
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace lritrx {

size_t ReadSome(std::FILE* in, uint8_t* buffer, size_t capacity, bool& failed);

}  // namespace lritrx
