#pragma once
// The processor's statistics as named metrics, one list shared by the
// statsd sender and the Prometheus endpoint, so that both say the same.
#include <cstdint>
#include <string>
#include <vector>

#include "Sarnavel/Statistics.h"

namespace lritrx {

struct Metric {
  enum class Kind { Counter, Gauge };
  std::string name;        // lower case with underscores, no prefix
  const char* help = "";
  Kind kind = Kind::Counter;
  std::string labelKey;    // empty: no label
  std::string labelValue;
  int64_t value = 0;
};

// Every counter of `stats`; the per-channel ones only for channels that
// have seen a frame.
std::vector<Metric> StatisticsMetrics(const Sarnavel::Statistics& stats);

// Prometheus text exposition (version 0.0.4): HELP and TYPE once per name,
// counters with the suffix _total, every name with the prefix "lritrx_".
std::string PrometheusText(const std::vector<Metric>& metrics);

}  // namespace lritrx
