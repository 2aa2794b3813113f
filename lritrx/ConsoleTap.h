#pragma once
// The processor's console as a FILE* that passes every line on (to stdout,
// a file, or nowhere) and reads the link counters out of the lines as they
// go by: the statistics line carries the frame totals, and each frame that
// fails Reed-Solomon decoding prints a line of its own.
#include <cstdint>
#include <cstdio>
#include <string>

namespace lritrx {

struct LinkCounters {
  long totalFrames = 0;     // "Total VCDU Frames" of the last statistics line
  long correctedBits = 0;   // "Viterbi Errs" of the last statistics line
  long rsCodewordErrors = 0;
  long missedFrames = 0;
  long badFrames = 0;       // frames reported with a Reed-Solomon error
  long statisticsLines = 0;
};

class ConsoleTap {
 public:
  // `forward` may be null: the lines are then only read.
  explicit ConsoleTap(std::FILE* forward);
  ~ConsoleTap();
  ConsoleTap(const ConsoleTap&) = delete;
  ConsoleTap& operator=(const ConsoleTap&) = delete;

  std::FILE* stream() const { return stream_; }
  const LinkCounters& counters() {
    std::fflush(stream_);
    return counters_;
  }

 private:
  static ssize_t Write(void* cookie, const char* data, size_t size);
  void Line(const std::string& line);

  std::FILE* forward_;
  std::FILE* stream_ = nullptr;
  std::string pending_;
  LinkCounters counters_;
};

}  // namespace lritrx
