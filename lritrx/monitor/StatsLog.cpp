/*
 * Appends lines to a file, or passes them to the terminal for the path "-", and stops trying after
 * the first failed file write.
 */
#include "lritrx/monitor/StatsLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lritrx/monitor/PrintableText.h"
#include "lritrx/monitor/Terminal.h"

namespace lritrx {

StatsLog::~StatsLog() {
  if (fd_ >= 0) close(fd_);
}

bool StatsLog::Open(std::string& error) {
  if (path_ == "-") return true;
  fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) error = "cannot write " + PrintableName(path_) + ": " + std::strerror(errno);
  return fd_ >= 0;
}

bool StatsLog::Append(const std::string& line) {
  if (path_ == "-") {
    terminal_.Out(line);
    return true;
  }
  if (failed_) return false;
  // One write per line, so that a reader of the file sees whole lines.
  ssize_t n;
  // An interrupted write that returns -1 has written nothing, so repeating it cannot double a
  // line.
  do n = write(fd_, line.data(), line.size());
  while (n < 0 && errno == EINTR);
  if (n == ssize_t(line.size())) return true;
  // A short write counts as a failure too; it sets no errno, so ENOSPC is given as the reason.
  // Later calls return false without a second message.
  failed_ = true;
  terminal_.Err("lritrx receive: cannot write " + PrintableName(path_) + ": " +
                std::strerror(n < 0 ? errno : ENOSPC) + "\n");
  return false;
}

}  // namespace lritrx
