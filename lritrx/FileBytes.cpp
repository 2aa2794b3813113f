/*
 * Reads whole files into memory, either by path through stdio or from an open descriptor with
 * pread. Both functions return the bytes, or nullopt and, if the caller asked for it, a message
 * with the system's reason.
 */
#include "lritrx/FileBytes.h"

#include <sys/stat.h>
#include <unistd.h>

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
  // The reason was saved before fclose, which may change errno; if none was set, EIO stands in.
  if (!ok) return failed(reason ? reason : EIO);
  return bytes;
}

std::optional<std::vector<unsigned char>> ReadOpenFileBytes(int fd, const std::string& path,
                                                            std::string* error) {
  auto failed = [&](int reason) -> std::optional<std::vector<unsigned char>> {
    if (error) *error = "cannot read " + path + ": " + std::strerror(reason);
    return std::nullopt;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) return failed(errno);
  // Sized from what the file holds now, one byte over to see its end; one
  // that grows meanwhile still reads whole.
  std::vector<unsigned char> bytes(S_ISREG(st.st_mode) && st.st_size > 0 ? size_t(st.st_size) + 1 : 65536);
  size_t at = 0;
  for (;;) {
    // A file of 1000 bytes gets 1001: the first read fills 1000, the next finds the end in the
    // spare byte, and nothing grows.
    if (at == bytes.size()) bytes.resize(2 * bytes.size());
    // pread takes its own offset, so the descriptor's position neither matters nor moves; a pipe
    // fails here.
    ssize_t n = pread(fd, bytes.data() + at, bytes.size() - at, off_t(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno);
    if (n == 0) break;
    at += size_t(n);
  }
  bytes.resize(at);
  return bytes;
}

}  // namespace lritrx
