/*
 * Encodes eight decoded bytes again by table and counts, 64 symbols at a time, where the received
 * hard decisions differ. CountDisagreeing picks a counting routine for the CPU on first use. That
 * routine takes the expected bits from ExpectedSymbolBits and the received ones from Masks, both
 * with symbol i at bit i % 64 of word i / 64, so one XOR compares them.
 */
#include "lritrx/PairingCount.h"

#include <array>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "cpu/CpuFeatures.h"

namespace lritrx {
namespace {

// Masks over the 7-bit encoder register, where bit 0 is the newest data bit and bit 6 the oldest.
constexpr int kFirstTaps = 0x6D, kSecondTaps = 0x4F;

constexpr int Parity(int v) { return std::popcount(static_cast<unsigned>(v)) & 1; }

// The code is linear: the 16 symbols of a byte are those of the byte from
// state 0 XOR those of state 0 bits from the start state. Bit 2j (+1) of an
// entry is the first (second) symbol of the byte's bit j, MSB first.
struct EncoderTables {
  std::array<uint16_t, 256> byteSymbols{};
  std::array<uint16_t, 64> stateSymbols{};
  constexpr EncoderTables() {
    for (int j = 0; j < 8; ++j) {
      for (int byte = 0; byte < 256; ++byte) {
        // The register once bit j has entered an encoder at state 0. Byte 0x80 gives r = 1 at j =
        // 0, so both symbols are 1 (bits 0 and 1); at j = 1, r = 2 meets only kSecondTaps and sets
        // bit 3 alone.
        const int r = (byte >> (7 - j)) & 0x7F;
        byteSymbols[byte] |= static_cast<uint16_t>(Parity(r & kFirstTaps) << (2 * j) |
                                                   Parity(r & kSecondTaps) << (2 * j + 1));
      }
      for (int state = 0; state < 64; ++state) {
        // The start state moves up one place per data bit. From j = 6 on it is shifted out, so
        // only the low 12 bits of an entry can be set.
        const int r = (state << (j + 1)) & 0x7F;
        stateSymbols[state] |= static_cast<uint16_t>(Parity(r & kFirstTaps) << (2 * j) |
                                                     Parity(r & kSecondTaps) << (2 * j + 1));
      }
    }
  }
};
constexpr EncoderTables kTables;

// Hard decisions (symbol > 128) and informative symbols (!= 128), bit i for
// symbol i.
struct SymbolMasks {
  uint64_t ones[2], informative[2];
};

#if defined(__x86_64__)
// SSE2 is part of every x86-64 CPU.
SymbolMasks Masks(const uint8_t* symbols) {
  SymbolMasks m{};
  // SSE2's greater-than treats bytes as signed, so the top bit is flipped: 128 becomes 0, 129
  // becomes 1 and 127 becomes -1.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i zero = _mm_setzero_si128();
  for (int half = 0; half < 2; ++half) {
    uint64_t ones = 0, none = 0;
    for (int q = 0; q < 4; ++q) {
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols + 64 * half + 16 * q));
      const __m128i centred = _mm_xor_si128(s, flip);  // s - 128 as a signed byte
      ones |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(centred, zero))) & 0xFFFF) << (16 * q);
      none |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(centred, zero))) & 0xFFFF) << (16 * q);
    }
    m.ones[half] = ones;
    m.informative[half] = ~none;
  }
  return m;
}
#else
SymbolMasks Masks(const uint8_t* symbols) {
  SymbolMasks m{};
  for (int half = 0; half < 2; ++half) {
    uint64_t ones = 0, none = 0;
    for (int i = 0; i < 64; ++i) {
      const uint8_t s = symbols[64 * half + i];
      ones |= uint64_t(s > 128) << i;
      none |= uint64_t(s == 128) << i;
    }
    m.ones[half] = ones;
    m.informative[half] = ~none;
  }
  return m;
}
#endif

// Inlined by force so that the bit counts compile under the caller's target; as a separate
// function it would gain CountPopcnt nothing.
[[gnu::always_inline]] inline PairingCount CountBody(const uint8_t* symbols, const uint8_t* decoded,
                                                     uint8_t startState) {
  uint64_t expected[2];
  ExpectedSymbolBits(decoded, startState, expected);
  const SymbolMasks m = Masks(symbols);
  PairingCount count;
  for (int half = 0; half < 2; ++half) {
    count.compared += __builtin_popcountll(m.informative[half]);
    // A symbol of 128 has a 0 in ones, so without the mask it would count as differing wherever a
    // 1 is expected.
    count.differing += __builtin_popcountll((m.ones[half] ^ expected[half]) & m.informative[half]);
  }
  return count;
}

PairingCount CountPortable(const uint8_t* symbols, const uint8_t* decoded, uint8_t startState) {
  return CountBody(symbols, decoded, startState);
}

#if defined(__x86_64__)
// The same with the CPU's bit count instruction, where it has one.
__attribute__((target("popcnt"))) PairingCount CountPopcnt(const uint8_t* symbols, const uint8_t* decoded,
                                                            uint8_t startState) {
  return CountBody(symbols, decoded, startState);
}
#endif

using CountFunction = PairingCount (*)(const uint8_t*, const uint8_t*, uint8_t);

CountFunction ChooseCount() {
#if defined(__x86_64__)
  if (cpu::HasPopcnt()) return CountPopcnt;
#endif
  return CountPortable;
}

}  // namespace

void ExpectedSymbolBits(const uint8_t* decoded, uint8_t startState, uint64_t bits[2]) {
  unsigned state = startState & 0x3F;
  bits[0] = bits[1] = 0;
  for (int byte = 0; byte < 8; ++byte) {
    const uint64_t symbols = kTables.byteSymbols[decoded[byte]] ^ kTables.stateSymbols[state];
    bits[byte / 4] |= symbols << (16 * (byte % 4));
    // Eight new bits push out the whole six-bit state, so the byte's low six bits are the next
    // one.
    state = decoded[byte] & 0x3F;
  }
}

PairingCount CountDisagreeing(const uint8_t* symbols, const uint8_t* decoded, uint8_t startState) {
  static const CountFunction count = ChooseCount();
  return count(symbols, decoded, startState);
}

}  // namespace lritrx
