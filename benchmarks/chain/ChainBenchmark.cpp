// The whole receive chain, soft symbols to files, on a simulated pass at
// 6 dB: in process (symbols per second, as multiples of the LRIT and HRIT
// symbol rates) and as the real `lritrx receive` run on a symbol file
// (wall time and peak resident memory of that process).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "lritrx/ChainReceiver.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/ReceiveSummary.h"
#include "lritrx/SimulatedPass.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The default pass at the given Eb/N0; below about 4 dB every window of
// symbols also gets the pairing probe.
const lritrx::SimulatedPass& Pass(int ebN0 = 6) {
  static std::map<int, lritrx::SimulatedPass> passes;
  auto it = passes.find(ebN0);
  if (it == passes.end()) {
    lritrx::SimulationOptions options;
    options.channel.ebN0dB = ebN0;
    it = passes.emplace(ebN0, lritrx::Simulate(options)).first;
  }
  return it->second;
}

fs::path Scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("lrit-chain-bench-" + std::to_string(getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

void BM_ReceiveChain(benchmark::State& state) {
  const auto& pass = Pass(int(state.range(0)));
  const auto& stream = pass.stream;
  Sarnavel::Settings settings;
  std::string error;
  if (!lritrx::PrepareOutput((Scratch() / "in-process").string(), settings, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::FILE* quiet = std::fopen("/dev/null", "w");
  settings.console = quiet;
  size_t files = 0;
  settings.fileWritten = [&](const std::string&) { ++files; };
  for (auto _ : state) {
    lritrx::ChainReceiver chain(lritrx::ChainOptions{}, settings);
    constexpr size_t kBlock = 65536;
    for (size_t at = 0; at < stream.size(); at += kBlock)
      chain.Feed(stream.data() + at, std::min(kBlock, stream.size() - at));
    chain.Finish();
  }
  std::fclose(quiet);
  // At 6 dB every file comes through; lower, the chain must still run.
  if (state.range(0) >= 6 && files != pass.pass.files.size() * size_t(state.iterations()))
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
  fs::path symbols = Scratch() / "pass.sym";
  std::ofstream(symbols, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
  std::string out = (Scratch() / "program").string(), in = symbols.string();
  const char* argv[] = {LRITRX_PROGRAM, "receive", in.c_str(), "--out", out.c_str(), "--quiet",
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, LRITRX_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
    std::printf("lritrx receive: cannot start %s\n", LRITRX_PROGRAM);
    return;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  double rate = double(stream.size()) / seconds;
  std::printf(
      "lritrx receive (process, %zu symbols, exit %d): %.3f s, %.2f Msym/s = %.1fx LRIT, "
      "%.2fx HRIT; peak resident memory %.1f MB\n",
      stream.size(), WIFEXITED(status) ? WEXITSTATUS(status) : -1, seconds, rate / 1e6,
      rate / lritrx::kLritSymbolRate, rate / lritrx::kHritSymbolRate, double(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ProgramRun();
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return 0;
}
