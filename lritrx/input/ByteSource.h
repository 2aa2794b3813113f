#pragma once
// A stream of bytes to read samples from: a file, standard input, a socket
// or memory. Read returns what has arrived (at least one byte unless the
// stream has ended), so that a live source is processed as it comes and
// never waits for its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lritrx {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `data`; 0 at the end of the stream, on an
  // error (then Error() is not empty), or when a live stream had nothing
  // for a while or a signal came (then Idle() is true: ask again).
  virtual size_t Read(uint8_t* data, size_t size) = 0;
  bool Idle() const { return idle_; }
  // Passes over `count` bytes; the number passed over (less at the end).
  virtual uint64_t Skip(uint64_t count);
  const std::string& Error() const { return error_; }

 protected:
  std::string error_;
  bool idle_ = false;
};

// Reads until `size` bytes are in or the stream ends; the number read.
size_t ReadFully(ByteSource& source, uint8_t* data, size_t size);

// A file descriptor: a file, a pipe, a terminal or a socket. A stream
// that is not a regular file is waited on a quarter of a second at most,
// so that the caller sees stop requests on a stalled live stream. Owns `fd`
// when `own` is set. `name` goes into error messages.
class FdByteSource : public ByteSource {
 public:
  FdByteSource(int fd, bool own, std::string name);
  ~FdByteSource() override;
  FdByteSource(const FdByteSource&) = delete;
  FdByteSource& operator=(const FdByteSource&) = delete;
  size_t Read(uint8_t* data, size_t size) override;
  uint64_t Skip(uint64_t count) override;

 private:
  int fd_;
  bool own_;
  std::string name_;
};

// Opens a file (or standard input for "-"); null with `error` set when it
// cannot be opened.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path, std::string& error);

// Bytes held in memory, for tests and fuzzing.
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<uint8_t> bytes, size_t maxRead = SIZE_MAX);
  size_t Read(uint8_t* data, size_t size) override;

 private:
  std::vector<uint8_t> bytes_;
  size_t at_ = 0;
  size_t maxRead_;  // the most one Read hands back, to imitate a pipe
};

}  // namespace lritrx
