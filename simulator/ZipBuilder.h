#pragma once
// ZIP archives in memory (zlib, deflated), as EMWIN carries bulletins,
// with any member names, for tests of hostile archives too. The same
// members always give the same bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sim {

using ZipMembers = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Empty when a member cannot be deflated or does not fit the format.
std::vector<uint8_t> BuildZip(const ZipMembers& members);

}  // namespace sim
