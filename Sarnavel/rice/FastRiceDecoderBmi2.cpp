// The fast Rice decoder built for BMI2, LZCNT and POPCNT; only called when the CPU
// has them. The standard headers come in before the target switch so that
// none of their functions is built for it.
#if defined(__x86_64__)
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Sarnavel/rice/FastRiceDecoder.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi,bmi2,lzcnt,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi,bmi2,lzcnt,popcnt")
#endif

#include "Sarnavel/rice/FastRiceDecoderBody.h"

int FastRiceDecodeBmi2(const FastRiceJob& job) { return DecodeAnyForm(job); }

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
