// The portable build of the fast Rice decoder, and the choice between builds.
#include "Sarnavel/rice/FastRiceDecoderBody.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

int FastRiceDecodePortable(const FastRiceJob& job) { return DecodeAnyForm(job); }

bool FastRiceBmi2Available() {
#if defined(__x86_64__)
  // The static initialiser queries the CPU on the first call only; later calls return the stored
  // answer.
  static const bool available = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool bmi = (b >> 3) & 1, bmi2 = (b >> 8) & 1;
    if (!__get_cpuid(0x80000001, &a, &b, &c, &d)) return false;
    // A CPU without LZCNT executes that instruction as BSR, giving different counts instead of a
    // fault, so the bit is tested.
    const bool lzcnt = (c >> 5) & 1;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool popcnt = (c >> 23) & 1;
    return bmi && bmi2 && lzcnt && popcnt;
  }();
  return available;
#else
  return false;
#endif
}
