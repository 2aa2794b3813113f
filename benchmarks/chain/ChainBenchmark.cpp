// The whole receive chain, soft symbols to files, on a simulated pass at
// 6 and 2 dB: in process (symbols per second, as multiples of the LRIT and
// HRIT symbol rates), on one core and with the decoder ahead on a thread of
// its own as `lritrx receive` runs it, and as the real `lritrx receive` run
// on a symbol file (wall time and peak resident memory of that process).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/common/ReceiveChain.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/ReceiveSummary.h"

namespace {

namespace fs = std::filesystem;

using bench::ScratchFolder;
const lritrx::SimulatedPass& Pass(int ebN0 = 6) { return bench::ChainPass(ebN0); }

void BM_ReceiveChain(benchmark::State& state) {
  const auto& pass = Pass(int(state.range(0)));
  const auto& stream = pass.stream;
  const long files = bench::TimeReceiveInProcess(state, stream, state.range(1) != 0, state.range(2) != 0);
  if (files < 0) return;
  // At 6 dB every file comes through; lower, the chain must still run.
  if (state.range(0) >= 6 && size_t(files) != pass.pass.files.size() * size_t(state.iterations()))
    state.SkipWithError("files went missing");
  double symbols = double(stream.size()) * double(state.iterations());
  state.SetItemsProcessed(int64_t(symbols));
  state.counters["sym/s"] = benchmark::Counter(symbols, benchmark::Counter::kIsRate);
  // Multiples of real time: symbols per second over the downlink's rate.
  state.counters["xLRIT"] =
      benchmark::Counter(symbols / lritrx::kLritSymbolRate, benchmark::Counter::kIsRate);
  state.counters["xHRIT"] =
      benchmark::Counter(symbols / lritrx::kHritSymbolRate, benchmark::Counter::kIsRate);
}
// The fastest repetition beside the median: the least disturbed run on a
// loaded machine. The aggregate is the highest of every measured value (its
// time is the slowest repetition's), hence "max".
double Highest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

BENCHMARK(BM_ReceiveChain)
    ->ComputeStatistics("max", Highest)
    ->ArgNames({"ebn0", "fsync", "ahead"})
    ->Args({6, 1, 0})
    ->Args({2, 1, 0})
    ->Args({6, 0, 0})
    ->Args({2, 0, 0})
    ->Args({6, 1, 1})
    ->Args({2, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += " " + w;
  return text;
}

// The program itself on a symbol file: wall time and peak resident memory;
// the best of three runs, as the machine's load comes and goes.
void ProgramRun(int ebN0, const std::vector<std::string>& extra) {
  const auto& stream = Pass(ebN0).stream;
  const bench::ProgramRun best = bench::BestReceiveRun(LRITRX_PROGRAM, stream, extra);
  if (!best.started) {
    std::printf("lritrx receive: cannot start %s\n", LRITRX_PROGRAM);
    return;
  }
  double rate = double(stream.size()) / best.seconds;
  std::printf(
      "lritrx receive%s at %d dB (process, %zu symbols, exit %d, best of 3): %.3f s, %.2f Msym/s = %.1fx LRIT, "
      "ratio %.1fx HRIT; peak resident memory %.1f MB\n",
      Joined(extra).c_str(), ebN0, stream.size(), best.exitCode, best.seconds, rate / 1e6, rate / lritrx::kLritSymbolRate,
      rate / lritrx::kHritSymbolRate, best.peakResidentMB);
}

// One line per in-process case: its rate over the HRIT symbol rate.
class ChainReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const auto rate = run.counters.find("sym/s");
      if (rate == run.counters.end()) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "max") best[run.run_name.str()] = rate->second.value;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      if (run.run_type == Run::RT_Aggregate || !medians_.count(run.run_name.str())) {
        rates[run.run_name.str()] = rate->second.value;
        // The same symbols over the time the core was busy, without the
        // waits for the disk.
        if (run.cpu_accumulated_time > 0)
          cpuRates[run.run_name.str()] = rate->second.value * run.real_accumulated_time / run.cpu_accumulated_time;
      }
      if (run.run_type == Run::RT_Aggregate) medians_[run.run_name.str()] = true;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates, cpuRates, best;

 private:
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ChainReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const auto& [name, rate] : reporter.rates) {
    const bool ahead = name.find("ahead:1") != std::string::npos;
    std::printf("%s in process, %s: %.2f Msym/s, ratio %.1fx HRIT", name.c_str(),
                ahead ? "decoder ahead on a core of its own" : "one core", rate / 1e6, rate / lritrx::kHritSymbolRate);
    if (reporter.best.count(name))
      std::printf(" (fastest repetition %.1fx)", reporter.best[name] / lritrx::kHritSymbolRate);
    if (reporter.cpuRates.count(name))
      std::printf("; over CPU time %.1fx", reporter.cpuRates[name] / lritrx::kHritSymbolRate);
    std::printf("\n");
  }
  // With the product stage (the default) and the receive chain alone.
  for (int ebN0 : {6, 2}) {
    ProgramRun(ebN0, {});
    ProgramRun(ebN0, {"--no-products"});
    ProgramRun(ebN0, {"--no-products", "--no-fsync"});
  }
  std::error_code ec;
  fs::remove_all(ScratchFolder(), ec);
  return 0;
}
