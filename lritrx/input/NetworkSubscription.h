#pragma once
// `receive --subscribe URL`: the messages of a nanomsg/nng publisher (frames
// as 892-byte VCDUs, or signed soft symbols) as an input stream the receive
// loop reads like a file. A thread receives them and writes them to one end
// of a local socket pair; the receive loop reads the other. The dialer
// keeps trying, so the subscriber waits for a publisher that is not up yet
// and reconnects when one restarts.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace lritrx {

struct SubscriptionOptions {
  std::string url;             // tcp://HOST:PORT, ipc://PATH, ...
  size_t messageBytes = 0;     // every message must be this long (0: any length)
  double idleExitSeconds = 0;  // end the stream after this long without a message (0: never)
};

struct SubscriptionCounts {
  uint64_t messages = 0;       // passed on
  uint64_t wrongLength = 0;    // dropped: not messageBytes long
  uint64_t bytes = 0;
};

class NetworkSubscription {
 public:
  // Returns null with `error` set when the URL or the socket is refused.
  static std::unique_ptr<NetworkSubscription> Open(const SubscriptionOptions& options,
                                                   std::string& error);
  ~NetworkSubscription();
  NetworkSubscription(const NetworkSubscription&) = delete;
  NetworkSubscription& operator=(const NetworkSubscription&) = delete;

  // The descriptor of the stream of received bytes, for the caller to read
  // and close; it ends when the subscription stops (idle time out, or
  // Stop()). Closing it ends the subscription too.
  int TakeStream() {
    int fd = readEnd_;
    readEnd_ = -1;
    return fd;
  }
  void Stop() { stop_ = true; }
  SubscriptionCounts counts() const;

 private:
  NetworkSubscription() = default;
  void Run();
  bool Write(const uint8_t* data, size_t length);

  SubscriptionOptions options_;
  uint32_t socket_ = 0;  // nng_socket id
  bool socketOpen_ = false;
  int writeEnd_ = -1;
  int readEnd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> messages_{0}, wrongLength_{0}, bytes_{0};
  std::thread thread_;
};

}  // namespace lritrx
