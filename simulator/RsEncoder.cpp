// Placeholder until the encoder lands: copies the data, zero check bytes.
#include "simulator/RsEncoder.h"

#include <cstring>

namespace sim {
void RsEncodeBlock(const uint8_t* data892, uint8_t* block1020, bool) {
  std::memcpy(block1020, data892, 892);
  std::memset(block1020 + 892, 0, 128);
}
}  // namespace sim
