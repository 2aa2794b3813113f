#include "fuzz/common/CaduStream.h"

#include "simulator/RsEncoder.h"

namespace fuzz {

std::unordered_map<std::string, std::array<uint8_t, 1020>> CaduStream::encoded_;

CaduStream::CaduStream() {
  // CCSDS pseudo-randomiser: h(x) = x^8 + x^7 + x^5 + x^3 + 1, all ones at the start.
  uint8_t s = 0xFF;
  for (uint8_t& byte : pn_) {
    byte = 0;
    for (int b = 0; b < 8; ++b) {
      byte = static_cast<uint8_t>(byte << 1 | s >> 7);
      uint8_t feedback = (s ^ s >> 2 ^ s >> 4 ^ s >> 7) & 1;
      s = static_cast<uint8_t>(s << 1 | feedback);
    }
  }
}

void CaduStream::Add(const uint8_t* frame892, bool damaged) {
  std::string key(reinterpret_cast<const char*>(frame892), 892);
  auto it = encoded_.find(key);
  if (it == encoded_.end()) {
    if (encoded_.size() > 20000) encoded_.clear();
    it = encoded_.emplace(std::move(key), std::array<uint8_t, 1020>{}).first;
    sim::RsEncodeBlock(frame892, it->second.data());
  }
  std::array<uint8_t, 1020> block = it->second;
  if (damaged)
    for (int i = 0; i < 20; ++i) block[4 * i] ^= 0x5A;
  for (uint8_t b : {0x1A, 0xCF, 0xFC, 0x1D}) bytes_.push_back(b);
  for (int i = 0; i < 1020; ++i) bytes_.push_back(block[i] ^ pn_[i]);
}

}  // namespace fuzz
