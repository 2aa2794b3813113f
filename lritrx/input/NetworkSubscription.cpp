#include "lritrx/input/NetworkSubscription.h"

#include <nng/nng.h>
#include <nng/protocol/pubsub0/sub.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace lritrx {
namespace {

constexpr int kPollMilliseconds = 100;
// How soon a lost publisher is tried again: quickly at first, then every
// second (a connection attempt costs next to nothing).
constexpr int kReconnectMinMilliseconds = 100;
constexpr int kReconnectMaxMilliseconds = 1000;

}  // namespace

std::unique_ptr<NetworkSubscription> NetworkSubscription::Open(const SubscriptionOptions& options,
                                                               std::string& error) {
  std::unique_ptr<NetworkSubscription> s(new NetworkSubscription());
  s->options_ = options;
  nng_socket socket;
  int rv = nng_sub0_open(&socket);
  if (rv != 0) {
    error = std::string("cannot open a subscriber socket: ") + nng_strerror(rv);
    return nullptr;
  }
  s->socket_ = socket.id;
  s->socketOpen_ = true;
  nng_socket_set(socket, NNG_OPT_SUB_SUBSCRIBE, "", 0);
  nng_socket_set_ms(socket, NNG_OPT_RECVTIMEO, kPollMilliseconds);
  nng_socket_set_ms(socket, NNG_OPT_RECONNMINT, kReconnectMinMilliseconds);
  nng_socket_set_ms(socket, NNG_OPT_RECONNMAXT, kReconnectMaxMilliseconds);
  // Received messages wait here while the chain is busy.
  nng_socket_set_int(socket, NNG_OPT_RECVBUF, 8192);
  // Non-blocking: a publisher that is not up yet is dialled again and
  // again in the background, as is one that went away.
  rv = nng_dial(socket, options.url.c_str(), nullptr, NNG_FLAG_NONBLOCK);
  if (rv != 0) {
    error = "cannot subscribe to " + options.url + ": " + nng_strerror(rv);
    return nullptr;
  }
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    error = std::string("cannot make the input stream: ") + std::strerror(errno);
    return nullptr;
  }
  s->writeEnd_ = fds[1];
  s->readEnd_ = fds[0];
  s->thread_ = std::thread([p = s.get()] { p->Run(); });
  return s;
}

NetworkSubscription::~NetworkSubscription() {
  stop_ = true;
  if (writeEnd_ >= 0) shutdown(writeEnd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (writeEnd_ >= 0) close(writeEnd_);
  if (readEnd_ >= 0) close(readEnd_);
  if (socketOpen_) nng_close(nng_socket{socket_});
}

bool NetworkSubscription::Write(const uint8_t* data, size_t length) {
  while (length > 0) {
    // MSG_NOSIGNAL: a reader that has gone ends the thread, not the process.
    ssize_t n = send(writeEnd_, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= size_t(n);
  }
  return true;
}

void NetworkSubscription::Run() {
  using Clock = std::chrono::steady_clock;
  auto lastMessage = Clock::now();
  nng_socket socket{socket_};
  while (!stop_) {
    void* buffer = nullptr;
    size_t size = 0;
    int rv = nng_recv(socket, &buffer, &size, NNG_FLAG_ALLOC);
    if (rv == NNG_ETIMEDOUT) {
      if (options_.idleExitSeconds > 0 &&
          std::chrono::duration<double>(Clock::now() - lastMessage).count() >= options_.idleExitSeconds)
        break;
      continue;
    }
    if (rv != 0) break;  // the socket was closed
    lastMessage = Clock::now();
    bool ok = true;
    if (options_.messageBytes != 0 && size != options_.messageBytes) {
      ++wrongLength_;
    } else {
      ++messages_;
      bytes_ += size;
      ok = Write(static_cast<const uint8_t*>(buffer), size);
    }
    nng_free(buffer, size);
    if (!ok) break;
  }
  // The reader sees the end of its input.
  shutdown(writeEnd_, SHUT_WR);
}

SubscriptionCounts NetworkSubscription::counts() const {
  return {messages_.load(), wrongLength_.load(), bytes_.load()};
}

}  // namespace lritrx
