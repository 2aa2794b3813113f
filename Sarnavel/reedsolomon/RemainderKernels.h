#pragma once
// Remainders of the four interleaved codewords of a block, r_i(x)*x^32 mod
// g(x), computed by one shift register per codeword. All four are zero
// exactly when the block is valid, and their values at the roots of g give
// the syndromes, so one pass serves the clean check and the error path.
#include <cstdint>

namespace rsfast {

constexpr int kParity = 32;
constexpr int kInterleave = 4;

// Feedback tables: entry f holds f * g_k (k = 0..31) for the register's
// update, as bytes from the highest coefficient down (byte b = coefficient
// 31 - b) for the vector kernels, which keep the feedback coefficient in the
// register's first byte where it is cheapest to read, and as 64-bit words
// (coefficient k in bits 8*(k%8) of word k/8) for the portable one.
struct RemainderTables {
  alignas(32) uint8_t highFirst[256][kParity];
  uint64_t words[256][kParity / 8];
};

// Register contents after `symbols` rows of the block at `r` (4 bytes a
// row, one per codeword): remainders[i][k] is coefficient k of codeword i.
// Returns true when all four remainders are zero.
using RemainderKernel = bool (*)(const RemainderTables& tables, const uint8_t* r, int symbols,
                                 uint8_t remainders[kInterleave][kParity]);

bool RemaindersPortable(const RemainderTables& tables, const uint8_t* r, int symbols,
                        uint8_t remainders[kInterleave][kParity]);
// Vector kernels, present on x86 builds only; the caller checks the CPU.
bool RemaindersSse41(const RemainderTables& tables, const uint8_t* r, int symbols,
                     uint8_t remainders[kInterleave][kParity]);
bool RemaindersAvx2(const RemainderTables& tables, const uint8_t* r, int symbols,
                    uint8_t remainders[kInterleave][kParity]);

// Present on AArch64 builds only, like the x86 ones.
bool RemaindersNeon(const RemainderTables& tables, const uint8_t* r, int symbols,
                    uint8_t remainders[kInterleave][kParity]);

bool CpuHasSse41();
bool CpuHasAvx2();
bool CpuHasNeon();

}  // namespace rsfast
