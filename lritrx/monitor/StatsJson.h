#pragma once
// The figures of a receive run as JSON, for --stats-json (the whole run,
// with the lists of files) and --stats-interval (one line per interval,
// the counters only). The field list is in the README; a change to it
// raises kStatsSchemaVersion.
#include <string>

#include "lritrx/ReceiveSummary.h"

namespace lritrx {

inline constexpr int kStatsSchemaVersion = 2;

// `time`: the ISO-8601 UTC moment the figures stand for.
std::string StatsJson(const ReceiveSummary& s, const std::string& time);
// One line, no file lists, ending in '\n'.
std::string StatsJsonLine(const ReceiveSummary& s, const std::string& time);

}  // namespace lritrx
