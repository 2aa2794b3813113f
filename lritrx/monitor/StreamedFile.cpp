/*
 * Streams data into a temporary file beside its destination and renames it into place at the end.
 * The calls go Open, Write as often as needed, then Commit. An object destroyed without a
 * successful Commit deletes its temporary, and the final path is left as it was.
 */
#include "lritrx/monitor/StreamedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/monitor/TemporaryNames.h"

namespace lritrx {

StreamedFile::~StreamedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool StreamedFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  size_t slash = path.find_last_of('/');
  // The temporary has to share the destination's folder, because a rename cannot cross file
  // systems.
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    error = "cannot write " + path + ": " + std::strerror(EISDIR);
    return false;
  }
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + TemporaryNameFor(name, (uint64_t{rd()} << 32) ^ rd());
    fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      temp_ = temp;
      return true;
    }
    // A name clash is worth another token; a different error would most likely just repeat.
    if (errno != EEXIST) break;
  }
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

bool StreamedFile::Write(const void* data, size_t size, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write " + path_ + ": " + std::strerror(n == 0 ? EIO : errno);
      return false;
    }
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool StreamedFile::Commit(std::string& error) {
  // The data is flushed before the rename, so that after a crash the final name does not stand for
  // contents that were not yet on the disk.
  bool ok = !FileSync() || ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  if (ok && ::rename(temp_.c_str(), path_.c_str()) == 0) {
    // An empty name tells the destructor that there is nothing to remove; after a failure it stays
    // set.
    temp_.clear();
    return true;
  }
  error = "cannot write " + path_ + ": " + std::strerror(errno);
  return false;
}

}  // namespace lritrx
