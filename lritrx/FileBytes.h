#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lritrx {

// The whole file, or nullopt when it cannot be read.
std::optional<std::vector<unsigned char>> ReadFileBytes(const std::string& path);

}  // namespace lritrx
