/*
 * Opens a TCP connection to an rtl_tcp server and hands it back as a byte source positioned at the
 * first sample. The greeting is consumed and checked first, then the tuner settings are sent on
 * the same descriptor, and only then does the caller get the source. A failure at one of these
 * steps yields null and a message in `error`.
 */
#include "lritrx/input/RtlTcpSource.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace lritrx {
namespace {

bool SendCommand(int fd, uint8_t command, uint32_t value) {
  // The value goes out high byte first: sample rate 2400000 is 0x00249F00, so the message is 02 00
  // 24 9F 00.
  uint8_t m[5] = {command, uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
  size_t sent = 0;
  while (sent < sizeof m) {
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE that would
    // end the process. A short send continues from `sent`.
    ssize_t n = ::send(fd, m + sent, sizeof m - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

int Connect(const std::string& host, const std::string& port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  // A host may resolve to several addresses, v6 and v4; the first that accepts wins. An earlier
  // refusal can leave text in `error` even on success, so callers test the descriptor.
  for (addrinfo* a = found; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    error = std::string("cannot connect to ") + host + ":" + port + ": " + std::strerror(errno);
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  return fd;
}

}  // namespace

bool ParseHostPort(const std::string& text, std::string& host, std::string& port) {
  size_t colon;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    // For "[::1]:1234" the bracket closes at index 4, so the host is "::1" and the port starts
    // after the colon at index 5.
    host = text.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    if (host.find(':') != std::string::npos) return false;  // a bare v6 address needs brackets
  }
  port = text.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  long p = std::strtol(port.c_str(), nullptr, 10);
  return p > 0 && p < 65536;
}

std::unique_ptr<ByteSource> ConnectRtlTcp(const RtlTcpSettings& s, std::string& error) {
  const std::string name = "rtl_tcp " + s.host + ":" + s.port;
  int fd = Connect(s.host, s.port, error);
  if (fd < 0) return nullptr;
  auto source = std::make_unique<FdByteSource>(fd, true, name);
  uint8_t greeting[12];
  // All 12 bytes must be taken off the stream, though only the first four are compared; the rest
  // would otherwise be decoded as samples.
  if (ReadFully(*source, greeting, sizeof greeting) < sizeof greeting || std::memcmp(greeting, "RTL0", 4)) {
    error = name + " did not greet as an rtl_tcp server";
    return nullptr;
  }
  bool ok = SendCommand(fd, rtltcp::kSetSampleRate, s.sampleRate) &&
            SendCommand(fd, rtltcp::kSetFrequency, s.frequencyHz) &&
            SendCommand(fd, rtltcp::kSetGainMode, s.gainDb ? 1 : 0);
  // Tenths of a dB, passed through int32_t so that a negative gain keeps its two's complement
  // bits: -1.5 dB becomes -15, sent as 0xFFFFFFF1.
  if (ok && s.gainDb) ok = SendCommand(fd, rtltcp::kSetGain, uint32_t(int32_t(std::lround(*s.gainDb * 10))));
  if (!ok) {
    error = std::string("cannot send the settings to ") + name + ": " + std::strerror(errno);
    return nullptr;
  }
  return source;
}

}  // namespace lritrx
