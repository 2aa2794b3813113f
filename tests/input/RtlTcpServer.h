#pragma once
// A small rtl_tcp server on 127.0.0.1 for tests: greets, records the
// commands it is sent and plays the bytes it was given, then hangs up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class RtlTcpServer {
 public:
  // `commands` is how many 5-byte commands to take before playing. With
  // `holdOpen` the server keeps the connection after playing, as a live
  // dongle would, until the client hangs up.
  RtlTcpServer(std::vector<uint8_t> play, size_t commands, const char* magic = "RTL0", bool holdOpen = false)
      : play_(std::move(play)), commands_(commands), holdOpen_(holdOpen) {
    std::memcpy(magic_, magic, 4);
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 1);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RtlTcpServer() {
    ::shutdown(listen_, SHUT_RDWR);
    thread_.join();
    ::close(listen_);
  }

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // (command, parameter) in the order received.
  std::vector<std::pair<uint8_t, uint32_t>> received() {
    std::lock_guard lock(m_);
    return received_;
  }

 private:
  void Serve() {
    int c = ::accept(listen_, nullptr, nullptr);
    if (c < 0) return;
    uint8_t greeting[12] = {0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 29};  // R820T, 29 gains
    std::memcpy(greeting, magic_, 4);
    SendAll(c, greeting, sizeof greeting);
    for (size_t i = 0; i < commands_; ++i) {
      uint8_t m[5];
      size_t got = 0;
      while (got < 5) {
        ssize_t n = ::recv(c, m + got, 5 - got, 0);
        if (n <= 0) break;
        got += size_t(n);
      }
      if (got < 5) break;
      std::lock_guard lock(m_);
      received_.push_back({m[0], uint32_t(m[1]) << 24 | uint32_t(m[2]) << 16 | uint32_t(m[3]) << 8 | m[4]});
    }
    // In pieces, as a dongle delivers them.
    for (size_t at = 0; at < play_.size(); at += 16384)
      if (!SendAll(c, play_.data() + at, std::min<size_t>(16384, play_.size() - at))) break;
    if (holdOpen_) {
      uint8_t more[64];
      while (::recv(c, more, sizeof more, 0) > 0) {
      }
    }
    ::close(c);
  }
  static bool SendAll(int fd, const uint8_t* p, size_t n) {
    while (n) {
      ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
      if (k <= 0) return false;
      p += k;
      n -= size_t(k);
    }
    return true;
  }

  std::vector<uint8_t> play_;
  size_t commands_;
  bool holdOpen_;
  char magic_[4];
  int listen_ = -1;
  uint16_t port_ = 0;
  std::mutex m_;
  std::vector<std::pair<uint8_t, uint32_t>> received_;
  std::thread thread_;
};
