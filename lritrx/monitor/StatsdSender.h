#pragma once
// --statsd HOST:PORT: the statistics as statsd lines over UDP. Counters go
// as the increase since the last push ("name:N|c"), the lock state as a
// gauge ("name:N|g"); names are "lritrx.NAME", a label adding ".VALUE"
// (lritrx.frames_dropped.reed_solomon, lritrx.vc_frames.5).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lritrx/monitor/StatisticsMetrics.h"

namespace lritrx {

// HOST:PORT split at the last colon; [v6]:PORT keeps the address without
// brackets. False when there is no port from 1 to 65535.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port);

// The lines of one push: every gauge, and every counter that grew since
// `sent` (which is brought up to date). Counters that did not move are left
// out, so an idle station sends only its gauges.
std::vector<std::string> StatsdLines(const std::vector<Metric>& metrics,
                                     std::map<std::string, int64_t>& sent);

class StatsdSender {
 public:
  // Null with `error` when the address cannot be resolved or no socket had.
  static std::unique_ptr<StatsdSender> Open(const std::string& hostPort, std::string& error);
  ~StatsdSender();
  StatsdSender(const StatsdSender&) = delete;
  StatsdSender& operator=(const StatsdSender&) = delete;

  // Sends the lines of one push in datagrams of at most kDatagramBytes.
  // Delivery is not checked: UDP to a collector that is down costs nothing.
  void Push(const std::vector<Metric>& metrics);

  static constexpr size_t kDatagramBytes = 1400;

 private:
  StatsdSender() = default;
  int fd_ = -1;
  std::map<std::string, int64_t> sent_;
};

}  // namespace lritrx
