/*
 * Routes a stdio stream through a callback that forwards the bytes, joins them into lines and
 * reads counters from those lines. Text reaches the callback only when stdio flushes, so
 * counters() flushes first.
 */
#include "lritrx/ConsoleTap.h"

#include <cstring>
#include <new>

namespace lritrx {

ConsoleTap::ConsoleTap(std::FILE* forward) : forward_(forward) {
  cookie_io_functions_t io{};
  io.write = &ConsoleTap::Write;
  stream_ = fopencookie(this, "w", io);
  if (!stream_) throw std::bad_alloc();
  // Line buffered, so that the lines reach the terminal as they are printed.
  setvbuf(stream_, nullptr, _IOLBF, 4096);
}

ConsoleTap::~ConsoleTap() {
  // Closing flushes the last bytes through Write, so it must come before the look at pending_,
  // which may then hold an unended line.
  std::fclose(stream_);
  if (!pending_.empty()) Line(pending_);
}

ssize_t ConsoleTap::Write(void* cookie, const char* data, size_t size) {
  auto* self = static_cast<ConsoleTap*>(cookie);
  if (self->forward_) std::fwrite(data, 1, size, self->forward_);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      self->Line(self->pending_);
      self->pending_.clear();
    } else {
      self->pending_ += data[i];
    }
  }
  return ssize_t(size);
}

void ConsoleTap::Line(const std::string& line) {
  // Bad frames are counted line by line; the figures below replace the previous ones.
  if (line.find("has Reed Solomon Error") != std::string::npos) {
    ++counters_.badFrames;
    return;
  }
  if (line.find("Vit.BER=") == std::string::npos) return;
  auto number = [&](const char* key, long& into) {
    size_t at = line.find(key);
    // A missing key leaves the counter as it was.
    if (at != std::string::npos) into = std::strtol(line.c_str() + at + std::strlen(key), nullptr, 10);
  };
  number("Viterbi Errs=", counters_.correctedBits);
  number("RS Frame Errors=", counters_.rsCodewordErrors);
  number("Missed VCDU Frames=", counters_.missedFrames);
  number("Total VCDU Frames=", counters_.totalFrames);
  ++counters_.statisticsLines;
}

}  // namespace lritrx
