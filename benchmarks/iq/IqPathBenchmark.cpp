// The whole path a station runs, I/Q samples to files: the sample reader,
// the demodulator and the receive chain, in this process on one core, for
// HRIT at 2.4 Msps cu8 (rtl_sdr) and 6 Msps cs16 (airspy), with the carrier
// 37 kHz off drifting 20 Hz/s, the SDR's clock 60 ppm fast and Eb/N0 6 dB.
// The rate is given as a multiple of real time (samples per second over
// the sample rate). Then the real `lritrx receive` on the same samples as
// a file: wall time, multiple of real time and peak resident memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "benchmarks/common/ChildProcess.h"
#include "benchmarks/common/ReceiveChain.h"
#include "lritrx/ChainReceiver.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/SimulatedIq.h"
#include "lritrx/input/DemodulatedInput.h"

namespace {

namespace fs = std::filesystem;

struct IqPass {
  std::vector<uint8_t> bytes;
  size_t files = 0;
  double sampleRate = 0;
  std::string format;
};

// The small pass (0.87 s of HRIT signal) as I/Q, built once per form.
const IqPass& Pass(const std::string& format, double sampleRate) {
  static std::map<std::string, IqPass> passes;
  const std::string key = format + std::to_string(sampleRate);
  auto it = passes.find(key);
  if (it != passes.end()) return it->second;
  lritrx::SimulationOptions options;
  options.content = sim::PassContent::Small;
  options.channel.ebN0dB = INFINITY;
  lritrx::SimulatedPass pass = lritrx::Simulate(options);
  lritrx::IqSimulation iq;
  iq.format = format;
  iq.iq.sampleRate = sampleRate;
  iq.iq.carrierHz = 37e3;
  iq.iq.driftHzPerSecond = 20;
  iq.iq.clockPpm = 60;
  iq.iq.levelDb = -12;
  iq.iq.ebN0Db = 6;
  IqPass p;
  lritrx::WriteIq(iq, pass.stream, [&](const uint8_t* data, size_t size) {
    p.bytes.insert(p.bytes.end(), data, data + size);
    return true;
  });
  p.files = pass.pass.files.size();
  p.sampleRate = sampleRate;
  p.format = format;
  return passes.emplace(key, std::move(p)).first->second;
}

void BM_SamplesToFiles(benchmark::State& state, const std::string& format, double sampleRate) {
  const IqPass& pass = Pass(format, sampleRate);
  Sarnavel::Settings settings;
  std::string error;
  if (!lritrx::PrepareOutput((bench::ScratchFolder() / ("iq-" + format)).string(), settings, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::FILE* quiet = std::fopen("/dev/null", "w");
  settings.console = quiet;
  size_t files = 0;
  settings.fileWritten = [&](const std::string&) { ++files; };
  const lritrx::SampleEncoding encoding = *lritrx::ParseRawFormat(format);
  const size_t samples = pass.bytes.size() / encoding.SampleBytes();
  for (auto _ : state) {
    lritrx::DemodSettings demod;
    auto source = std::make_unique<lritrx::SampleSource>(std::make_unique<lritrx::MemoryByteSource>(pass.bytes),
                                                         encoding, sampleRate, std::nullopt);
    auto input = lritrx::DemodulatedInput::FromSource(std::move(source), demod, error);
    lritrx::ChainReceiver chain(lritrx::ChainOptions{}, settings);
    std::vector<uint8_t> symbols(65536);
    while (!input->ended()) chain.Feed(symbols.data(), input->Read(symbols.data(), symbols.size()));
    chain.Finish();
  }
  std::fclose(quiet);
  if (files != pass.files * size_t(state.iterations())) state.SkipWithError("files went missing");
  const double total = double(samples) * double(state.iterations());
  state.counters["Msps"] = benchmark::Counter(total / 1e6, benchmark::Counter::kIsRate);
  state.counters["xRealTime"] = benchmark::Counter(total / sampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_SamplesToFiles, hrit_cu8_2400k, std::string("cu8"), 2.4e6)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK_CAPTURE(BM_SamplesToFiles, hrit_cs16_6000k, std::string("cs16"), 6e6)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The program itself on the samples as a file.
void ProgramRun(const std::string& format, double sampleRate) {
  const IqPass& pass = Pass(format, sampleRate);
  const fs::path file = bench::ScratchFolder() / ("pass." + format);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(pass.bytes.data()), std::streamsize(pass.bytes.size()));
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.0f", sampleRate);
  const bench::ProgramRun run =
      bench::RunQuietly({LRITRX_PROGRAM, "receive", file.string(), "--format", format, "--sample-rate", rate, "--out",
                         (bench::ScratchFolder() / ("program-" + format)).string(), "--quiet"});
  if (!run.started) {
    std::printf("lritrx receive: cannot start %s\n", LRITRX_PROGRAM);
    return;
  }
  const double seconds = double(pass.bytes.size() / lritrx::ParseRawFormat(format)->SampleBytes()) / sampleRate;
  std::printf("lritrx receive %s at %.1f Msps (process, %.2f s of signal, exit %d): %.3f s = %.1fx real time; "
              "peak resident memory %.1f MB\n",
              format.c_str(), sampleRate / 1e6, seconds, run.exitCode, run.seconds, seconds / run.seconds,
              run.peakResidentMB);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ProgramRun("cu8", 2.4e6);
  ProgramRun("cs16", 6e6);
  std::error_code ec;
  fs::remove_all(bench::ScratchFolder(), ec);
  return 0;
}
