// The fast Rice decoder built for AArch64: its bit reader finds codewords
// from the 1 bits of a bit-reversed register, which the A64 RBIT instruction
// gives in one step (the portable build spends a dozen operations on it).
#if defined(__aarch64__)
#include <arm_acle.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Sarnavel/rice/FastRiceDecoder.h"

#define FAST_RICE_RBIT 1
#include "Sarnavel/rice/FastRiceDecoderBody.h"

int FastRiceDecodeArm64(const FastRiceJob& job) { return DecodeAnyForm(job); }
#endif
