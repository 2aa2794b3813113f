#pragma once
// The byte stream a receive run reads: a file or standard input, read in
// blocks. Waits for data at most a fraction of a second at a time, so that
// a stop request and the interval reports are seen on a stalled live
// stream too.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lritrx {

class ReceiveInput {
 public:
  ReceiveInput() = default;
  ~ReceiveInput();
  ReceiveInput(const ReceiveInput&) = delete;
  ReceiveInput& operator=(const ReceiveInput&) = delete;

  // "-" is standard input. False with `error` as "cannot read X: reason".
  bool Open(const std::string& name, std::string& error);
  // A stream opened elsewhere (a network subscription, a pipe), read by
  // its descriptor; `owned`: closed at the end.
  void Adopt(int fd, const std::string& name, bool owned);

  enum class Status { Data, Idle, End, Error };
  // Data: `got` bytes are in `buffer`. Idle: nothing yet (or interrupted by
  // a signal); ask again. End: the input is over. Error: see error().
  Status Read(uint8_t* buffer, size_t size, size_t& got);
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
  std::string name_;
  std::string error_;
};

}  // namespace lritrx
