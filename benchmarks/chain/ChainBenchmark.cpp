// The whole receive chain, soft symbols to files, on a simulated pass at
// 6 dB: in process (symbols per second, as multiples of the LRIT and HRIT
// symbol rates) and as the real `lritrx receive` run on a symbol file
// (wall time and peak resident memory of that process).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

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
  const long files = bench::TimeReceiveInProcess(state, stream);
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
BENCHMARK(BM_ReceiveChain)
    ->ArgName("ebn0")
    ->Arg(6)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

// The program itself on a symbol file: wall time and peak resident memory.
void ProgramRun() {
  const auto& stream = Pass().stream;
  const bench::ProgramRun run = bench::RunReceiveProgram(LRITRX_PROGRAM, stream);
  if (!run.started) {
    std::printf("lritrx receive: cannot start %s\n", LRITRX_PROGRAM);
    return;
  }
  double rate = double(stream.size()) / run.seconds;
  std::printf(
      "lritrx receive (process, %zu symbols, exit %d): %.3f s, %.2f Msym/s = %.1fx LRIT, "
      "%.2fx HRIT; peak resident memory %.1f MB\n",
      stream.size(), run.exitCode, run.seconds, rate / 1e6, rate / lritrx::kLritSymbolRate,
      rate / lritrx::kHritSymbolRate, run.peakResidentMB);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ProgramRun();
  std::error_code ec;
  fs::remove_all(ScratchFolder(), ec);
  return 0;
}
