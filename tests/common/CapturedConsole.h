#pragma once
// A console stream whose text tests can read back (Settings::console).
#include <cstdio>
#include <cstdlib>
#include <string>

class CapturedConsole {
 public:
  CapturedConsole() : stream_(open_memstream(&buffer_, &size_)) {}
  ~CapturedConsole() {
    std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  std::FILE* stream() const { return stream_; }
  // Everything printed so far.
  std::string text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }
  // Number of times `needle` occurs in the text.
  size_t count(const std::string& needle) {
    std::string all = text();
    size_t n = 0;
    for (size_t pos = all.find(needle); pos != std::string::npos; pos = all.find(needle, pos + 1)) ++n;
    return n;
  }

 private:
  char* buffer_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};
