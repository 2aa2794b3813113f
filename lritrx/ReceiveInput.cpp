/*
 * Wraps one descriptor, opened by Open or handed over through Adopt, and turns each poll and read
 * on it into one of four outcomes. One of those two calls has to come before Read. The ownership
 * flag decides whether the destructor closes the descriptor, so standard input stays open.
 */
#include "lritrx/ReceiveInput.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lritrx {
namespace {
constexpr int kWaitMilliseconds = 200;
}

ReceiveInput::~ReceiveInput() {
  if (owned_ && fd_ >= 0) close(fd_);
}

bool ReceiveInput::Open(const std::string& name, std::string& error) {
  name_ = name == "-" ? "standard input" : name;
  if (name == "-") {
    fd_ = STDIN_FILENO;
    return true;
  }
  fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  owned_ = true;
  return true;
}

void ReceiveInput::Adopt(int fd, const std::string& name, bool owned) {
  fd_ = fd;
  name_ = name;
  owned_ = owned;
}

ReceiveInput::Status ReceiveInput::Read(uint8_t* buffer, size_t size, size_t& got) {
  got = 0;
  pollfd p{fd_, POLLIN, 0};
  int ready = poll(&p, 1, kWaitMilliseconds);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return Status::Idle;
  // Reached on a hang-up too, where poll reports the descriptor ready and read returns 0, the end.
  ssize_t n = read(fd_, buffer, size);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return Status::Idle;
    error_ = "cannot read " + name_ + ": " + std::strerror(errno);
    return Status::Error;
  }
  if (n == 0) return Status::End;
  got = size_t(n);
  return Status::Data;
}

}  // namespace lritrx
