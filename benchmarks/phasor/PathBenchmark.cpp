// Samples to files: the default simulated pass sent as HRIT I/Q (2.4 Msps
// cu8, 6 Msps cs16, Eb/N0 6 dB, carrier +37 kHz drifting 20 Hz/s, sample
// clock 60 ppm off), then converted, demodulated and received in this
// process on one core; its rate as a multiple of real time, and whether
// every file of the pass came through.
#include <benchmark/benchmark.h>

#include "lritrx/input/SampleEncoding.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>

#include "Phasor/Phasor.h"
#include "benchmarks/common/ReceiveChain.h"
#include "simulator/IqFormat.h"
#include "simulator/IqModulator.h"

namespace {

constexpr double kHrit = 927000.0;

// One simulated pass as raw I/Q bytes, with the number of complex samples in them and the number
// of files a loss-free receive of it should give.
struct IqPass {
  std::vector<uint8_t> raw;
  size_t samples = 0;
  size_t files = 0;
};

// Builds the pass once per format and rate, since the benchmark function may be entered several
// times while the iteration count is settled. The returned reference stays good because a std::map
// does not move its elements on later inserts.
const IqPass& Pass(sim::IqFormat format, double sampleRate) {
  static std::map<std::pair<int, double>, IqPass> cache;
  const auto key = std::make_pair(int(format), sampleRate);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Clean channel symbols (96/160) from the simulator; the noise comes with
  // the I/Q.
  lritrx::SimulationOptions options;
  options.channel.ebN0dB = std::numeric_limits<double>::infinity();
  const lritrx::SimulatedPass pass = lritrx::Simulate(options);
  sim::IqOptions o;
  o.sampleRate = sampleRate;
  o.symbolRate = kHrit;
  o.ebN0Db = 6;
  o.carrierHz = 37e3;
  o.driftHzPerSecond = 20;
  o.clockPpm = 60;
  o.levelDb = -12;
  sim::IqModulator modulator(o);
  IqPass iq;
  std::vector<std::complex<float>> samples;
  constexpr size_t kPiece = 1 << 16;
  // One modulator takes the stream in pieces of 65536 soft symbols, so only one piece at a time is
  // held as complex floats beside the raw bytes.
  for (size_t at = 0; at < pass.stream.size(); at += kPiece) {
    samples.clear();
    modulator.ModulateSoft(pass.stream.data() + at, std::min(kPiece, pass.stream.size() - at), samples);
    sim::AppendIq(format, samples.data(), samples.size(), iq.raw);
    iq.samples += samples.size();
  }
  // Without this clear the last piece would be encoded a second time along with what Finish adds.
  samples.clear();
  modulator.Finish(samples);
  sim::AppendIq(format, samples.data(), samples.size(), iq.raw);
  iq.samples += samples.size();
  iq.files = pass.pass.files.size();
  return cache[key] = std::move(iq);
}

// What the program's reader does: raw bytes to complex float.
lritrx::SampleDecoder Reader(sim::IqFormat format) {
  return lritrx::SampleDecoder(format == sim::IqFormat::Cu8 ? lritrx::kCu8 : lritrx::kCs16);
}

void BM_SamplesToFiles(benchmark::State& state) {
  const auto format = static_cast<sim::IqFormat>(state.range(0));
  const double sampleRate = double(state.range(1));
  const IqPass& pass = Pass(format, sampleRate);
  Sarnavel::Settings settings;
  std::string error;
  if (!lritrx::PrepareOutput((bench::ScratchFolder() / "iq").string(), settings, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::FILE* quiet = std::fopen("/dev/null", "w");
  settings.console = quiet;
  long files = 0;
  // Counts across all iterations of this call, which is why the check after the loop multiplies
  // the expected files by the iterations.
  settings.fileWritten = [&](const std::string&) { ++files; };
  const size_t bytesPerSample = sim::IqBytesPerSample(format);
  constexpr size_t kBlock = 16384;
  std::vector<std::complex<float>> samples;
  samples.reserve(kBlock);
  lritrx::SampleDecoder reader = Reader(format);
  std::vector<uint8_t> soft;
  for (auto _ : state) {
    // A new demodulator and receiver for each iteration, so every pass pays for acquisition again
    // and inherits no lock or channel state.
    Phasor::Config config;
    config.sampleRate = sampleRate;
    Phasor::Phasor demodulator(config);
    lritrx::ChainReceiver chain(lritrx::ChainOptions{}, settings);
    for (size_t at = 0; at < pass.samples; at += kBlock) {
      // The last block may be short. A full cu8 block is 16384 samples of 2 bytes, so the second
      // one starts at byte 32768.
      const size_t n = std::min(kBlock, pass.samples - at);
      samples.clear();
      reader.Decode(pass.raw.data() + at * bytesPerSample, n * bytesPerSample, samples);
      soft.clear();
      demodulator.Process(samples.data(), n, soft);
      chain.Feed(soft.data(), soft.size());
    }
    // The demodulator is flushed first and its last symbols fed on, and only then is the chain
    // finished.
    soft.clear();
    demodulator.Flush(soft);
    chain.Feed(soft.data(), soft.size());
    chain.Finish();
  }
  std::fclose(quiet);
  if (size_t(files) != pass.files * size_t(state.iterations())) state.SkipWithError("files went missing");
  // Signal time over all iterations; kIsRate divides it by the elapsed time. Ten passes of 3 s
  // done in 6 s give 5.
  const double seconds = double(pass.samples) / sampleRate * double(state.iterations());
  state.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["files"] = double(files) / double(state.iterations());
}
BENCHMARK(BM_SamplesToFiles)
    ->ArgNames({"format", "rate"})
    ->Args({int(sim::IqFormat::Cu8), 2400000})
    ->Args({int(sim::IqFormat::Cs16), 6000000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // With an error code, a failed removal does not throw and leaves the exit status at 0.
  std::error_code ec;
  std::filesystem::remove_all(bench::ScratchFolder(), ec);
  return 0;
}
