#pragma once
// What a receive run did, as a progress line, a closing summary and JSON:
// the processor's figures from its statistics interface, the chain's own
// counts, and the files the processor told of (written or not).
#include <optional>
#include <string>
#include <vector>

#include "Sarnavel/Statistics.h"
#include "lritrx/ChainReceiver.h"
#include "lritrx/monitor/DemodReport.h"

namespace lritrx {

struct ReceiveSummary {
  std::string input;
  std::string format;
  std::string started;  // ISO-8601 UTC
  double seconds = 0;
  int stopSignal = 0;   // the signal that stopped the run, or 0
  ChainCounts chain;
  Sarnavel::Statistics stats;
  // Files the processor told of, written and not, in order: the first
  // kListedFiles of each, so that a run of months stays small.
  std::vector<std::string> files;
  std::vector<Sarnavel::FileLoss> lost;
  uint64_t lritWritten = 0, emwinWritten = 0, lostTold = 0;
  std::vector<std::string> hostErrors;   // the program's own files it could not write
  std::optional<DemodFigures> demod;     // for a run from I/Q samples
};

// LRIT and HRIT symbol rates, for the "x real time" figures.
constexpr size_t kListedFiles = 10000;

constexpr double kLritSymbolRate = 293883.0;
constexpr double kHritSymbolRate = 927000.0;

std::string ProgressLine(const ReceiveSummary& s);
std::string SummaryText(const ReceiveSummary& s);
// "NAME (cause: detail) in FOLDER", escaped for printing.
std::string LossText(const Sarnavel::FileLoss& loss);
// Good frames, failed ones and frames missing by the channels' own counters.
std::string LinkLine(const Sarnavel::Statistics& stats);

}  // namespace lritrx
