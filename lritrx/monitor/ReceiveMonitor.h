#pragma once
// The monitoring ends of `receive`: --statsd HOST:PORT (pushed every
// --statsd-interval seconds and at the end) and --metrics HOST:PORT
// (Prometheus text at /metrics), both fed from the processor's statistics.
#include <chrono>
#include <memory>
#include <string>

#include "Sarnavel/Statistics.h"
#include "lritrx/CommandLine.h"
#include "lritrx/monitor/MetricsServer.h"
#include "lritrx/monitor/StatsdSender.h"

namespace lritrx {

class ReceiveMonitor {
 public:
  // Opens what the command line asks for. False with `error` when an
  // address is refused; throws UsageError for an unusable interval.
  bool Open(const CommandLine& cl, std::string& error);
  bool active() const { return statsd_ || metrics_; }

  // From the receive loop, after each read: the endpoint gets the figures
  // (a copy), statsd a push every interval; `last` (the end of the input)
  // pushes at once.
  void Update(const Sarnavel::Statistics& stats, bool last = false);

 private:
  using Clock = std::chrono::steady_clock;
  std::unique_ptr<StatsdSender> statsd_;
  std::unique_ptr<MetricsServer> metrics_;
  Clock::duration statsdInterval_ = std::chrono::seconds(10);
  Clock::time_point lastPush_{};
};

}  // namespace lritrx
