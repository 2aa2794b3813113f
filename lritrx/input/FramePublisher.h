#pragma once
// `receive --publish-frames URL`: every frame the processor accepts goes out
// as one 892-byte VCDU message on an nng publisher socket (nanomsg pub/sub
// wire protocol), the form existing product processors subscribe to.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lritrx {

class FramePublisher {
 public:
  // Listens on `url` (tcp://*:5004, ...). Null with `error` set when refused.
  static std::unique_ptr<FramePublisher> Open(const std::string& url, std::string& error);
  // Lets the frames still queued go out, then closes.
  ~FramePublisher();
  FramePublisher(const FramePublisher&) = delete;
  FramePublisher& operator=(const FramePublisher&) = delete;

  // Waits up to `seconds` for a first subscriber; true when one is there.
  bool WaitForSubscriber(double seconds) const;
  // Sends one frame to every subscriber; a subscriber too slow to keep up
  // loses frames rather than holding up the receiver.
  void Publish(const uint8_t* frame, size_t length);
  uint64_t published() const { return published_; }

 private:
  FramePublisher() = default;
  uint32_t socket_ = 0;  // nng_socket id
  std::atomic<int> subscribers_{0};
  uint64_t published_ = 0;
  static void PipeEvent(uint32_t pipe, int event, void* self);
};

}  // namespace lritrx
