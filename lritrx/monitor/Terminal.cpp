/*
 * Both streams are written under one mutex, and the progress line is wiped before other text goes
 * out. Streams found closed are gathered in a list local to the call while the mutex is held; the
 * callback runs only after release, because it may print and would otherwise lock the same mutex
 * again.
 */
#include "lritrx/monitor/Terminal.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lritrx {

Terminal::Terminal() : progressOnTerminal_(isatty(STDERR_FILENO) == 1) {}

void Terminal::Write(int fd, const std::string& text, Closed& closedNow) {
  // `fd` indexes `closed_`, so it must be 0, 1 or 2.
  if (closed_[fd]) return;
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    // write may take only part of the text, so the loop goes on with what is left.
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking stream that is full for now: wait for room.
      pollfd p{fd, POLLOUT, 0};
      // The result is not needed: the next write tells. The mutex stays held meanwhile, so other
      // printing threads wait too.
      poll(&p, 1, 100);
      continue;
    }
    if (n <= 0) {
      // The reader has gone or the stream is broken: drop it for good
      // rather than stop reception.
      closed_[fd] = true;
      // A write that returns 0 sets no errno, so EIO supplies the message.
      closedNow.push_back(std::string(fd == STDOUT_FILENO ? "standard output" : "standard error") +
                          ": " + std::strerror(n < 0 ? errno : EIO));
      return;
    }
    data += n;
    size -= size_t(n);
  }
}

void Terminal::TellClosed(const Closed& closedNow) {
  if (!onClosed_) return;
  for (const std::string& what : closedNow) onClosed_(what);
}

void Terminal::ClearProgressLocked(Closed& closedNow) {
  if (!progressVisible_) return;
  progressVisible_ = false;
  Write(STDERR_FILENO, "\r\033[K", closedNow);
}

void Terminal::Print(int fd, const std::string& text) {
  Closed closedNow;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked(closedNow);
    Write(fd, text, closedNow);
  }
  TellClosed(closedNow);
}

void Terminal::Out(const std::string& text) { Print(STDOUT_FILENO, text); }

void Terminal::Err(const std::string& text) { Print(STDERR_FILENO, text); }

void Terminal::Progress(const std::string& line) {
  if (!progressOnTerminal_) return;
  Closed closedNow;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The erase follows the text, so the tail of a longer line before it disappears.
    Write(STDERR_FILENO, "\r" + line + "\033[K", closedNow);
    progressVisible_ = true;
  }
  TellClosed(closedNow);
}

void Terminal::ClearProgress() {
  Closed closedNow;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ClearProgressLocked(closedNow);
  }
  TellClosed(closedNow);
}

}  // namespace lritrx
