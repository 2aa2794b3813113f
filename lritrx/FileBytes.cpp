#include "lritrx/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lritrx {

std::optional<std::vector<unsigned char>> ReadFileBytes(const std::string& path, std::string* error) {
  auto failed = [&](int reason) -> std::optional<std::vector<unsigned char>> {
    if (error) *error = "cannot read " + path + ": " + std::strerror(reason);
    return std::nullopt;
  };
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return failed(errno);
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // A folder opens but does not read (EISDIR).
  int reason = errno;
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) return failed(reason ? reason : EIO);
  return bytes;
}

}  // namespace lritrx
