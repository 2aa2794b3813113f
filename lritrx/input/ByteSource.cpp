/*
 * Feeds bytes from a descriptor or a memory buffer through one convention for a Read that returns
 * nothing: the stream has ended, has failed or is only idle. Skip and ReadFully loop on that
 * convention, asking again while Idle() holds, so a short total from them means the end or an
 * error. The descriptor source clears the idle flag at the start of each Read, so the flag
 * describes the latest call only.
 */
#include "lritrx/input/ByteSource.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lritrx {

uint64_t ByteSource::Skip(uint64_t count) {
  uint8_t scratch[65536];
  uint64_t skipped = 0;
  while (skipped < count) {
    size_t n = Read(scratch, size_t(std::min<uint64_t>(sizeof scratch, count - skipped)));
    if (n == 0 && Idle()) continue;
    if (n == 0) break;
    skipped += n;
  }
  return skipped;
}

size_t ReadFully(ByteSource& source, uint8_t* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    size_t n = source.Read(data + got, size - got);
    if (n == 0 && source.Idle()) continue;
    if (n == 0) break;
    got += n;
  }
  return got;
}

FdByteSource::FdByteSource(int fd, bool own, std::string name)
    : fd_(fd), own_(own), name_(std::move(name)) {}

FdByteSource::~FdByteSource() {
  if (own_ && fd_ >= 0) ::close(fd_);
}

size_t FdByteSource::Read(uint8_t* data, size_t size) {
  idle_ = false;
  struct stat st;
  if (::fstat(fd_, &st) == 0 && !S_ISREG(st.st_mode)) {
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, 250);
    // Other poll failures fall through to read, which then reports the error.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
      idle_ = true;
      return 0;
    }
  }
  ssize_t n = ::read(fd_, data, size);
  if (n >= 0) return size_t(n);
  if (errno == EINTR || errno == EAGAIN) {
    idle_ = true;
    return 0;
  }
  error_ = "error reading " + name_ + ": " + std::strerror(errno);
  return 0;
}

uint64_t FdByteSource::Skip(uint64_t count) {
  // A regular file is passed over by seeking, as far as it reaches.
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at >= 0) {
      uint64_t left = st.st_size > at ? uint64_t(st.st_size - at) : 0;
      // lseek would go beyond the end of a file without complaint, so the step is cut to what is
      // left: asked for 150 with 100 left, it moves and returns 100.
      uint64_t step = std::min(count, left);
      if (::lseek(fd_, off_t(step), SEEK_CUR) >= 0) return step;
    }
  }
  return ByteSource::Skip(count);
}

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path, std::string& error) {
  if (path == "-") return std::make_unique<FdByteSource>(STDIN_FILENO, false, "standard input");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FdByteSource>(fd, true, path);
}

// A maxRead of 0 is raised to 1, because a Read that handed back nothing would look like the end.
MemoryByteSource::MemoryByteSource(std::vector<uint8_t> bytes, size_t maxRead)
    : bytes_(std::move(bytes)), maxRead_(std::max<size_t>(1, maxRead)) {}

size_t MemoryByteSource::Read(uint8_t* data, size_t size) {
  size_t n = std::min({size, bytes_.size() - at_, maxRead_});
  if (n) std::memcpy(data, bytes_.data() + at_, n);
  at_ += n;
  return n;
}

}  // namespace lritrx
