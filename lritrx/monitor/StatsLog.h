#pragma once
// Where the interval lines of figures go: appended to a file (created,
// never through a link) or, for "-", written to standard output.
#include <string>

namespace lritrx {

class Terminal;

class StatsLog {
 public:
  StatsLog(std::string path, Terminal& terminal) : path_(std::move(path)), terminal_(terminal) {}
  ~StatsLog();
  StatsLog(const StatsLog&) = delete;
  StatsLog& operator=(const StatsLog&) = delete;

  // False with `error` as "cannot write PATH: reason".
  bool Open(std::string& error);
  // One whole line; false (told once on standard error) when it cannot be written.
  bool Append(const std::string& line);

 private:
  std::string path_;
  Terminal& terminal_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace lritrx
