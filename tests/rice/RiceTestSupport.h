#pragma once
// Decodes one packet with the decompressor the receiver uses and returns
// the expanded bytes, or nothing when the packet fails.
#include <cstdint>
#include <optional>
#include <vector>

#include "Sarnavel/rice/RiceDecompression.h"

struct RiceParams {
  int options;
  int bits;
  int block;
  int width;
  int lines;
};

inline std::optional<std::vector<uint8_t>> DecodeRice(const RiceParams& p,
                                                      const std::vector<uint8_t>& packet) {
  CRiceDecompression d(p.options, p.bits, p.block, p.width, p.lines);
  if (!d.Decompress(packet.data(), static_cast<int>(packet.size()))) return std::nullopt;
  const uint8_t* out = d.GetOutputBuffer();
  return std::vector<uint8_t>(out, out + d.GetOutputLength());
}
