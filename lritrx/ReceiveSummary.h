#pragma once
// What a receive run did: the chain's counts, the link counters read from
// the processor's lines and the files it wrote, as a progress line, a
// closing summary and JSON.
#include <optional>
#include <string>
#include <vector>

#include "lritrx/ChainReceiver.h"
#include "lritrx/ConsoleTap.h"
#include "lritrx/monitor/DemodReport.h"

namespace lritrx {

struct ReceiveSummary {
  std::string input;
  std::string format;
  double seconds = 0;
  ChainCounts chain;
  LinkCounters link;
  std::vector<std::string> files;  // paths as the processor wrote them
  std::optional<DemodFigures> demod;  // for a run from I/Q samples
};

// LRIT and HRIT symbol rates, for the "x real time" figures.
constexpr double kLritSymbolRate = 293883.0;
constexpr double kHritSymbolRate = 927000.0;

std::string ProgressLine(const ReceiveSummary& s);
std::string SummaryText(const ReceiveSummary& s);
std::string SummaryJson(const ReceiveSummary& s);

}  // namespace lritrx
