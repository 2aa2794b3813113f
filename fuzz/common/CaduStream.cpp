/*
 * Looks each frame up by its content in a process-wide cache, encodes it on a miss and appends a
 * copy, so damage never reaches the cached CADU.
 */
#include "fuzz/common/CaduStream.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "simulator/CaduBuilder.h"

namespace fuzz {

void CaduStream::Add(const uint8_t* frame892, bool damaged) {
  using Cadu = std::array<uint8_t, sim::kCaduBytes>;
  static std::unordered_map<std::string, Cadu> encoded;
  std::string key(reinterpret_cast<const char*>(frame892), sim::kFrameBytes);
  auto it = encoded.find(key);
  if (it == encoded.end()) {
    if (encoded.size() > 20000) encoded.clear();
    sim::TransferFrame frame;
    std::copy_n(frame892, sim::kFrameBytes, frame.begin());
    it = encoded.emplace(std::move(key), sim::BuildCadu(frame)).first;
  }
  size_t at = bytes_.size();
  bytes_.insert(bytes_.end(), it->second.begin(), it->second.end());
  // Offsets 4, 8 and so on up to 80 skip the sync marker and stay in one of the interleaved
  // codewords.
  if (damaged)
    for (int i = 0; i < 20; ++i) bytes_[at + 4 + 4 * i] ^= 0x5A;
}

}  // namespace fuzz
