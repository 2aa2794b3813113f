#pragma once
// How many symbols of one 128-symbol block disagree with the encoding of
// the 8 bytes decoded from them: the measure PairingMonitor watches. Equal,
// symbol for symbol, to encoding the bytes with Encode27 and comparing each
// symbol's hard decision (symbols of value 128 carry no information and are
// not compared).
#include <cstdint>

namespace lritrx {

struct PairingCount {
  int compared = 0;
  int differing = 0;
};

// `startState`: the encoder state before the first byte (the last six data
// bits before it; higher bits are ignored).
PairingCount CountDisagreeing(const uint8_t* symbols, const uint8_t* decoded, uint8_t startState);

// The 128 symbols' encoder output for `decoded` from `startState`, bit i for
// symbol i (first symbol of data bit k at 2k, its second at 2k + 1).
void ExpectedSymbolBits(const uint8_t* decoded, uint8_t startState, uint64_t bits[2]);

}  // namespace lritrx
