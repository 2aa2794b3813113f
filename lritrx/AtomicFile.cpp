/*
 * Streams bytes into a temporary beside the target, then renames it over the target. Open must
 * succeed before Write, and Commit comes last. An fd_ of -1 and an empty temp_ tell the destructor
 * that nothing is left to clean up.
 */
#include "lritrx/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace lritrx {

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool AtomicFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  // The folder keeps its slash: "a/b.bin" gives "a/" and "b.bin". Staying in that folder lets
  // rename work within one file system.
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The form of the library's temporaries (".NAME.XXXXXX.part", the name
  // cut to 200 bytes), so that one rule finds what a killed run left.
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string tag;
    for (int i = 0; i < 6; ++i) tag += kAlphabet[rd() % 62];
    std::string temp = folder + "." + name.substr(0, 200) + "." + tag + ".part";
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      temp_ = temp;
      return true;
    }
    // Only a taken name is worth another tag.
    if (errno != EEXIST) break;
  }
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

bool AtomicFile::Write(const void* data, size_t size, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // A write may take only part of the buffer, so the loop goes on from there.
    ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + path_ + ": " + std::strerror(errno);
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool AtomicFile::Commit(bool sync, std::string& error) {
  bool ok = !sync || ::fsync(fd_) == 0;
  // Closes even when the sync failed.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), path_.c_str()) == 0) {
    // On failure the name stays, so the destructor removes the temporary.
    temp_.clear();
    return true;
  }
  error = "cannot write " + path_ + ": " + std::strerror(errno);
  return false;
}

}  // namespace lritrx
