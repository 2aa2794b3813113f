#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lritrx {

// The whole file, or nullopt when it cannot be read; then `error`, when
// given, says "cannot read PATH: <the system's reason>".
std::optional<std::vector<unsigned char>> ReadFileBytes(const std::string& path,
                                                        std::string* error = nullptr);

// The same for a file already open (`fd`, read from its start to its end,
// left open); `path` names it in the error.
std::optional<std::vector<unsigned char>> ReadOpenFileBytes(int fd, const std::string& path,
                                                            std::string* error = nullptr);

}  // namespace lritrx
