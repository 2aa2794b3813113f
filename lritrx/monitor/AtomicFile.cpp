#include "lritrx/monitor/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

#include "lritrx/monitor/TemporaryNames.h"

namespace lritrx {
namespace {

std::atomic<bool> syncFiles{true};
// Tokens of temporary names: hard to guess ahead, so that a name planted
// in the folder is rarely hit (a hit costs one more attempt).
uint64_t NextToken() {
  static std::atomic<uint64_t> state{[] {
    std::random_device rd;
    return (uint64_t{rd()} << 32) ^ rd();
  }()};
  uint64_t x = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

void SetFileSync(bool sync) { syncFiles = sync; }
bool FileSync() { return syncFiles; }

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string& error) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = "cannot write " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  auto fail = [&](const std::string& temporary) {
    int reason = errno;
    if (!temporary.empty()) unlink(temporary.c_str());
    error = "cannot write " + path + ": " + std::strerror(reason);
    return false;
  };

  std::string temporary;
  int fd = -1;
  const std::string prefix = slash == std::string::npos ? "" : folder;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = prefix + TemporaryNameFor(name, NextToken());
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return fail("");
  }
  if (fd < 0) return fail("");

  bool ok = WriteAll(fd, static_cast<const char*>(data), size);
  if (ok && syncFiles) ok = fsync(fd) == 0;
  int reason = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    reason = errno;
  }
  if (!ok) {
    errno = reason;
    return fail(temporary);
  }
  // rename replaces the final name itself, a link planted there included,
  // and never follows it.
  if (rename(temporary.c_str(), path.c_str()) != 0) return fail(temporary);
  if (syncFiles) {
    // The new name reaches the disk with its folder.
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
  }
  return true;
}

}  // namespace lritrx
