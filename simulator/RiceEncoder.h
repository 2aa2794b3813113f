#pragma once
// Adaptive Rice compressor (CCSDS 121.0-B) with the LRIT packet layout: each
// packet holds whole scan lines of W samples; with the predictor option each
// line starts with a reference sample and is coded with the unit-delay
// predictor; a line is padded to whole blocks by repeating its last sample.
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct RiceImageParameters {
  int options = 49;  // 16: samples wider than a byte are output MSB first; 32: predictor
  int bitsPerSample = 8;
  int pixelsPerBlock = 16;
  int pixelsPerScanline = 0;
};

// How the code option of each block is picked: the shortest, as a
// compressor does, or at random among those that can code the block (every
// option and zero-run form gets exercised).
enum class RiceOptionChoice { Shortest, Random };

// Compresses whole scan lines (samples.size() a multiple of the width) into
// one packet, its last byte completed with 0 bits.
std::vector<uint8_t> RiceEncodePacket(const RiceImageParameters& params,
                                      std::span<const uint32_t> samples,
                                      RiceOptionChoice choice = RiceOptionChoice::Shortest,
                                      uint32_t seed = 1);

// What the decoder gives back for these samples: 1, 2 or 4 bytes each, in
// the byte order of the options.
std::vector<uint8_t> RiceExpandedBytes(const RiceImageParameters& params,
                                       std::span<const uint32_t> samples);

}  // namespace sim
