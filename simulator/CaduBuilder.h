#pragma once
// Channel access data units as the downlink sends them, and the channel
// damage the receiver must survive. A CADU is the attached sync marker
// followed by the RS-encoded transfer frame, XORed with the CCSDS
// pseudo-noise sequence. A stream is CADUs back to back, bits packed
// most significant first.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "simulator/TransferFrame.h"

namespace sim {

constexpr uint32_t kSyncMarker = 0x1ACFFC1D;
constexpr int kCaduBytes = 1024;
constexpr int kCodeBlockBytes = 1020;

// The CCSDS pseudo-noise sequence over one 1020-byte code block.
const std::array<uint8_t, kCodeBlockBytes>& PseudoNoise();

// Sync marker + randomised RS(255,223) interleave-4 code block (dual basis).
std::array<uint8_t, kCaduBytes> BuildCadu(const TransferFrame& frame);
// The CADUs of `frames`, back to back.
std::vector<uint8_t> BuildCaduStream(const std::vector<TransferFrame>& frames);

// ---- Stream manipulations. Bit positions count from the first bit of the
// stream, most significant bit of byte 0 first. ----

// The stream delayed by `bits` bits: `bits` bits of `lead` (0 or 1) first,
// then every bit of `in`; the last byte is completed with `lead` bits.
std::vector<uint8_t> ShiftBits(const std::vector<uint8_t>& in, int bits, int lead = 0);
// Every bit inverted.
std::vector<uint8_t> Invert(std::vector<uint8_t> in);
// Flips the bits at the given positions.
void FlipBits(std::vector<uint8_t>& stream, const std::vector<size_t>& bitPositions);
// Flips `count` distinct bits chosen at random in [firstBit, lastBit).
void FlipRandomBits(std::vector<uint8_t>& stream, size_t count, size_t firstBit, size_t lastBit,
                    std::mt19937& rng);
// Removes `count` bytes at `offset`.
void DropBytes(std::vector<uint8_t>& stream, size_t offset, size_t count);
// Inserts `bytes` at `offset`.
void InsertBytes(std::vector<uint8_t>& stream, size_t offset, const std::vector<uint8_t>& bytes);
// `count` bytes of uniform noise.
std::vector<uint8_t> RandomBytes(size_t count, std::mt19937& rng);

// Cuts the stream into consecutive blocks whose sizes cycle through `sizes`
// (all > 0); the last block holds what is left.
std::vector<std::vector<uint8_t>> CutBlocks(const std::vector<uint8_t>& stream,
                                            const std::vector<size_t>& sizes);

// Corrupts `symbols` distinct byte positions of codeword `codeword` (0..3)
// of the CADU starting at `caduOffset` in the stream, each by XOR with a
// random non-zero value. The sync marker is left alone.
void CorruptCodeword(std::vector<uint8_t>& stream, size_t caduOffset, int codeword, int symbols,
                     std::mt19937& rng);

}  // namespace sim
