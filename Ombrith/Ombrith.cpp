/*
 * Passes each public call on to one heap-allocated viterbi object, keeping that class out of the
 * public header.
 */
#include "Ombrith/Ombrith.h"

#include "Ombrith/viterbi.h"

namespace Ombrith {

Ombrith::Ombrith() : vit(new viterbi) {}

// Copying is deleted, so no second owner can free vit again.
Ombrith::~Ombrith() { delete vit; }

void Ombrith::Decode27(const uint8_t* inSymbols, uint8_t* outData) { vit->decode(inSymbols, outData); }

// Three blocks right after construction return 16, not 24.
size_t Ombrith::Decode27Block(const uint8_t* inSymbols, size_t blocks, uint8_t* outData) {
  return vit->DecodeBlocks(inSymbols, blocks, outData);
}

void Ombrith::Encode27(uint8_t* symbols, const uint8_t* data, uint32_t nbytes, uint32_t startstate,
                       uint32_t endstate) {
  vit->encode27(symbols, data, nbytes, startstate, endstate);
}

}  // namespace Ombrith
