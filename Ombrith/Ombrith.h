#pragma once
// Ombrith: rate 1/2, K = 7 convolutional code (generators 0x6D, 0x4F):
// soft-decision Viterbi decoder and encoder.
#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define OMBRITH_API __declspec(dllexport)
#else
#define OMBRITH_API __attribute__((visibility("default")))
#endif

class viterbi;

namespace Ombrith {

class OMBRITH_API Ombrith {
 public:
  Ombrith();
  ~Ombrith();
  Ombrith(const Ombrith&) = delete;
  Ombrith& operator=(const Ombrith&) = delete;

  // Reads 128 soft symbols (0 surest zero, 255 surest one, 128 no information)
  // and writes 8 decoded bytes, one call late: the first call writes nothing.
  void Decode27(const uint8_t* inSymbols, uint8_t* outData);
  // The same as `blocks` Decode27 calls on successive blocks of 128 symbols
  // at inSymbols, their outputs written one after the other at outData
  // (8 bytes a call, none from the first call after construction); returns
  // the bytes written. Faster on long runs.
  size_t Decode27Block(const uint8_t* inSymbols, size_t blocks, uint8_t* outData);
  // Writes 16 * nbytes + 12 hard symbols (0 or 1) for nbytes data bytes.
  void Encode27(uint8_t* symbols, const uint8_t* data, uint32_t nbytes, uint32_t startstate,
                uint32_t endstate);

 private:
  viterbi* vit;
};

}  // namespace Ombrith
