#pragma once
// Veltrane: NRZ-M to NRZ-L line decoding, in place, carrying the last bit of
// each buffer over to the next call.
#include <cstdint>

#if defined(_WIN32)
#define VELTRANE_API __declspec(dllexport)
#else
#define VELTRANE_API __attribute__((visibility("default")))
#endif

class nrzm;

namespace Veltrane {

class VELTRANE_API Veltrane {
 public:
  Veltrane();
  ~Veltrane();
  Veltrane(const Veltrane&) = delete;
  Veltrane& operator=(const Veltrane&) = delete;

  // Decodes `length` packed bytes in place; a length of 0 or less changes nothing.
  void Decode(uint8_t* data, int length);

 private:
  nrzm* dec;
};

}  // namespace Veltrane
