#pragma once
// The processor's console as a FILE*: every byte goes verbatim to the
// console log (DIR/console.log), and, when asked, its lines also reach the
// terminal with control characters escaped, leaving out blank lines and the
// processor's start-up and shut-down lines. Nothing is read out of these
// lines: the figures come from the statistics interface.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace lritrx {

class Terminal;

class LibraryConsole {
 public:
  // `logFd`: an open, appendable descriptor (owned, closed at the end), or
  // -1 for no log. `terminal`: where lines are shown, or null.
  LibraryConsole(int logFd, Terminal* terminal);
  ~LibraryConsole();
  LibraryConsole(const LibraryConsole&) = delete;
  LibraryConsole& operator=(const LibraryConsole&) = delete;

  std::FILE* stream() const { return stream_; }
  // A line of the program's own into the log, e.g. that a stream closed;
  // from any thread.
  void Note(const std::string& line);
  void Flush();
  // The first failure to write the log, as the system's reason; empty while none.
  const std::string& logError() const { return logError_; }
  void OnLogError(std::function<void(const std::string&)> told) { onLogError_ = std::move(told); }

  // Whether a line of the processor stays off the terminal.
  static bool LogOnly(const std::string& segment);

 private:
  static ssize_t Write(void* cookie, const char* data, size_t size);
  void ToLog(const char* data, size_t size);
  void Segment(const std::string& text, char end);

  int logFd_;
  Terminal* terminal_;
  std::FILE* stream_ = nullptr;
  std::string pending_;
  std::mutex logMutex_;
  std::string logError_;
  std::function<void(const std::string&)> onLogError_;
};

// Opens (creating, appending, never through a link) the console log.
// -1 with `error` as "cannot write PATH: reason" when it cannot be had.
int OpenConsoleLog(const std::string& path, std::string& error);

}  // namespace lritrx
