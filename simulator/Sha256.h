#pragma once
// SHA-256 of a byte string, as lower-case hex: how a pass manifest names the
// exact bytes the receiver must write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

std::string Sha256Hex(const uint8_t* data, size_t length);
inline std::string Sha256Hex(const std::vector<uint8_t>& data) {
  return Sha256Hex(data.data(), data.size());
}

}  // namespace sim
