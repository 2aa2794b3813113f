/*
 * Offers a FILE* whose output is split between a log descriptor and the terminal. stdio hands
 * buffered bytes to Write, which logs them unchanged through ToLog and gathers them in `pending_`
 * until a line end, when Segment filters, escapes and shows them. Note adds the program's own
 * lines to the log only.
 */
#include "lritrx/monitor/LibraryConsole.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "lritrx/monitor/PrintableText.h"
#include "lritrx/monitor/Terminal.h"

namespace lritrx {
namespace {

// Lines the processor prints when it is made and ended: of no use on a
// station's terminal.
constexpr const char* kLifecycleLines[] = {
    "GOES Processor Constructor Initialized",
    "GOES Processor Destructor",
};

}  // namespace

int OpenConsoleLog(const std::string& path, std::string& error) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) error = "cannot write " + path + ": " + std::strerror(errno);
  return fd;
}

// The stream keeps `this` as its cookie, so the object must stay at one address while the stream
// is open.
LibraryConsole::LibraryConsole(int logFd, Terminal* terminal) : logFd_(logFd), terminal_(terminal) {
  cookie_io_functions_t io{};
  io.write = &LibraryConsole::Write;
  stream_ = fopencookie(this, "w", io);
  if (!stream_) throw std::bad_alloc();
  // Line buffered, so that lines reach the log and the terminal as printed.
  setvbuf(stream_, nullptr, _IOLBF, 4096);
}

LibraryConsole::~LibraryConsole() {
  // Closing the stream pushes its last bytes through Write, so it must come before the unfinished
  // line is shown and before the log descriptor is closed.
  std::fclose(stream_);
  if (!pending_.empty()) Segment(pending_, 0);
  if (logFd_ >= 0) close(logFd_);
}

void LibraryConsole::Flush() { std::fflush(stream_); }

bool LibraryConsole::LogOnly(const std::string& segment) {
  if (segment.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  for (const char* line : kLifecycleLines)
    if (segment.find(line) != std::string::npos) return true;
  return false;
}

void LibraryConsole::ToLog(const char* data, size_t size) {
  std::string failed;
  {
    // The processor's lines and the program's notes (from any thread) reach
    // the log one whole write at a time.
    std::lock_guard<std::mutex> lock(logMutex_);
    // After the first failure nothing more is logged, so the failure is reported once.
    if (logFd_ < 0 || !logError_.empty()) return;
    while (size > 0) {
      ssize_t n = write(logFd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        logError_ = failed = std::strerror(n < 0 ? errno : EIO);
        break;
      }
      data += n;
      size -= size_t(n);
    }
  }
  // Called after the mutex is released, so the callback may itself call Note without deadlock.
  if (!failed.empty() && onLogError_) onLogError_(failed);
}

void LibraryConsole::Note(const std::string& line) {
  // Flushed first, so that the note lands after the lines printed before it.
  Flush();
  std::string text = "lritrx: " + line + "\n";
  ToLog(text.data(), text.size());
}

ssize_t LibraryConsole::Write(void* cookie, const char* data, size_t size) {
  auto* self = static_cast<LibraryConsole*>(cookie);
  self->ToLog(data, size);
  if (self->terminal_) {
    for (size_t i = 0; i < size; ++i) {
      char c = data[i];
      if (c == '\n' || c == '\r') {
        self->Segment(self->pending_, c);
        self->pending_.clear();
      } else {
        self->pending_ += c;
      }
    }
  }
  // The full size is reported even when the log failed, so the stream takes no error and the
  // terminal still gets its lines.
  return ssize_t(size);
}

void LibraryConsole::Segment(const std::string& text, char end) {
  if (!terminal_ || LogOnly(text)) return;
  std::string shown = EscapeControls(text, true);
  if (end) shown += end;
  terminal_->Out(shown);
}

}  // namespace lritrx
