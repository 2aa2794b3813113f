#include "fuzz/common/CaduStream.h"

#include "simulator/RsEncoder.h"

namespace fuzz {

void CaduStream::Add(const uint8_t* frame892, bool damaged) {
  uint8_t block[1020];
  sim::RsEncodeBlock(frame892, block);
  if (damaged)
    for (int i = 0; i < 20; ++i) block[4 * i] ^= 0x5A;
  for (uint8_t b : {0x1A, 0xCF, 0xFC, 0x1D}) bytes_.push_back(b);
  for (int i = 0; i < 1020; ++i) bytes_.push_back(block[i] ^ pn_[i]);
}

}  // namespace fuzz
