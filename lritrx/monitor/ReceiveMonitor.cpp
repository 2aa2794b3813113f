/*
 * Opens the requested statistics outputs, then feeds them from repeated Update calls, the endpoint
 * on each one and statsd when its interval has passed.
 */
#include "lritrx/monitor/ReceiveMonitor.h"

#include "lritrx/monitor/StatisticsMetrics.h"

namespace lritrx {
bool ReceiveMonitor::Open(const CommandLine& cl, std::string& error) {
  double interval = cl.Number("statsd-interval", 10);
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(interval >= 0.1 && interval <= 86400)) throw UsageError("--statsd-interval needs SECONDS from 0.1 to 86400");
  if (cl.Has("statsd-interval") && !cl.Has("statsd")) throw UsageError("--statsd-interval needs --statsd");
  statsdInterval_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
  if (auto where = cl.Value("statsd")) {
    statsd_ = StatsdSender::Open(*where, error);
    if (!statsd_) return false;
  }
  if (auto where = cl.Value("metrics")) {
    metrics_ = MetricsServer::Open(*where, error);
    if (!metrics_) return false;
  }
  lastPush_ = Clock::now();
  return true;
}

void ReceiveMonitor::Update(const Sarnavel::Statistics& stats, bool last) {
  if (metrics_) metrics_->Set(stats);
  if (!statsd_) return;
  const auto now = Clock::now();
  if (!last && now - lastPush_ < statsdInterval_) return;
  statsd_->Push(StatisticsMetrics(stats));
  // Counted from this push, not from the missed due time: a 35 s pause at a 10 s interval gives
  // one push, not three.
  lastPush_ = now;
}

}  // namespace lritrx
