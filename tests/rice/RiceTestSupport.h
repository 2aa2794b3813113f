#pragma once
// Decodes one packet and returns the expanded bytes, or nothing when the
// packet fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "Sarnavel/rice/FastRiceDecompression.h"
#include "Sarnavel/rice/RiceDecompression.h"

struct RiceParams {
  int options;
  int bits;
  int block;
  int width;
  int lines;
};

template <class Decoder>
std::optional<std::vector<uint8_t>> DecodeWith(const RiceParams& p,
                                               const std::vector<uint8_t>& packet) {
  Decoder d(p.options, p.bits, p.block, p.width, p.lines);
  if (!d.Decompress(packet.data(), static_cast<int>(packet.size()))) return std::nullopt;
  const uint8_t* out = d.GetOutputBuffer();
  return std::vector<uint8_t>(out, out + d.GetOutputLength());
}

// Every packet a test decodes goes through the reference decoder and each
// build of the fast one, which must agree.
inline std::optional<std::vector<uint8_t>> DecodeRice(const RiceParams& p,
                                                      const std::vector<uint8_t>& packet) {
  auto reference = DecodeWith<CRiceDecompression>(p, packet);
  EXPECT_EQ(DecodeWith<CFastRiceDecompression>(p, packet), reference)
      << "fast and reference differ";
  return reference;
}
