/*
 * Turns metrics into statsd text and sends it over a connected UDP socket. Each push compares the
 * counters with the totals remembered in the sender and packs the resulting lines into datagrams.
 * Those totals advance before anything is sent, so an increase lost on the way is not sent again.
 */
#include "lritrx/monitor/StatsdSender.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace lritrx {

bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
  // The last colon, since an IPv6 address has colons of its own: "[::1]:8125" gives host "::1" and
  // port "8125".
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  char* end = nullptr;
  long n = std::strtol(port.c_str(), &end, 10);
  return !port.empty() && *end == '\0' && n >= 1 && n <= 65535 && !host.empty();
}

std::vector<std::string> StatsdLines(const std::vector<Metric>& metrics,
                                     std::map<std::string, int64_t>& sent) {
  std::vector<std::string> lines;
  for (const Metric& m : metrics) {
    std::string name = "lritrx.";
    name.append(m.name);
    if (!m.labelKey.empty()) name.append(".").append(m.labelValue);
    if (m.kind == Metric::Kind::Gauge) {
      // A negative gauge would read as a decrement ("-1|g"): it is set to
      // zero first.
      if (m.value < 0) lines.push_back(name + ":0|g");
      lines.push_back(name + ":" + std::to_string(m.value) + "|g");
      continue;
    }
    // A new name starts at 0, so the first push carries the whole total: totals of 100, 130 and
    // 130 give 100, 30 and no line. A total that falls sends nothing and becomes the new base.
    int64_t& before = sent[name];
    if (m.value > before) lines.push_back(name + ":" + std::to_string(m.value - before) + "|c");
    before = m.value;
  }
  return lines;
}

std::unique_ptr<StatsdSender> StatsdSender::Open(const std::string& hostPort, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(hostPort, host, port)) {
    error = "--statsd needs HOST:PORT, not '" + hostPort + "'";
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  int rv = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rv != 0) {
    error = "cannot resolve statsd host " + host + ": " + gai_strerror(rv);
    return nullptr;
  }
  std::unique_ptr<StatsdSender> s(new StatsdSender());
  for (addrinfo* a = found; a && s->fd_ < 0; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Connecting a UDP socket sends nothing; it fixes the address for send. Success does not show
    // that a collector listens.
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) s->fd_ = fd;
    else close(fd);
  }
  freeaddrinfo(found);
  if (s->fd_ < 0) {
    error = "cannot reach statsd at " + hostPort + ": " + std::strerror(errno);
    return nullptr;
  }
  return s;
}

StatsdSender::~StatsdSender() {
  if (fd_ >= 0) close(fd_);
}

void StatsdSender::Push(const std::vector<Metric>& metrics) {
  std::string datagram;
  auto flush = [&] {
    // With MSG_DONTWAIT a full socket buffer loses the datagram instead of holding up the caller.
    if (!datagram.empty()) (void)send(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    datagram.clear();
  };
  for (const std::string& line : StatsdLines(metrics, sent_)) {
    // The 1 is the newline between lines: 1380 bytes held and a line of 20 make 1401, so the 1380
    // go out first.
    if (!datagram.empty() && datagram.size() + 1 + line.size() > kDatagramBytes) flush();
    if (!datagram.empty()) datagram += '\n';
    datagram += line;
  }
  flush();
}

}  // namespace lritrx
