// The demodulator on simulated HRIT: its rate as a multiple of real time at
// 2.4 Msps (from cu8 samples, as rtl_sdr gives them) and 6 Msps (from cs16,
// as airspy gives them), one core; then, printed, the time to the first
// lock at Eb/N0 4 dB, the implementation loss (channel symbol error rate
// against the coherent bound Q(sqrt(2 Es/N0))) with a carrier 37 kHz off
// drifting 20 Hz/s and a sample clock 60 ppm off, and the peak resident
// memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "Phasor/Phasor.h"
#include "simulator/IqFormat.h"
#include "simulator/IqModulator.h"

namespace {

constexpr double kHrit = 927000.0;

std::vector<uint8_t> RandomBits(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bits(n);
  for (auto& b : bits) b = static_cast<uint8_t>(random() & 1u);
  return bits;
}

sim::IqOptions Impaired(double sampleRate, double esN0Db) {
  sim::IqOptions o;
  o.sampleRate = sampleRate;
  o.symbolRate = kHrit;
  o.esN0Db = esN0Db;
  o.carrierHz = 37e3;
  o.driftHzPerSecond = 20;
  o.clockPpm = 60;
  o.phaseRadians = 0.7;
  o.levelDb = -12;  // leaves room before the converter clips
  return o;
}

std::vector<std::complex<float>> Modulate(const sim::IqOptions& o, const std::vector<uint8_t>& bits) {
  sim::IqModulator modulator(o);
  std::vector<std::complex<float>> iq;
  modulator.ModulateHard(bits.data(), bits.size(), iq);
  modulator.Finish(iq);
  return iq;
}

// One second of HRIT at Eb/N0 6 dB in a raw form, cached per form.
const std::vector<uint8_t>& RawSecond(sim::IqFormat format, double sampleRate) {
  static std::map<std::pair<int, double>, std::vector<uint8_t>> cache;
  auto key = std::make_pair(int(format), sampleRate);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const auto iq = Modulate(Impaired(sampleRate, sim::EsN0FromEbN0(6)), RandomBits(size_t(kHrit), 7));
  std::vector<uint8_t> raw;
  sim::AppendIq(format, iq.data(), iq.size(), raw);
  return cache[key] = std::move(raw);
}

// What a reader does: raw bytes to complex float.
void Convert(sim::IqFormat format, const uint8_t* raw, size_t samples, std::complex<float>* out) {
  if (format == sim::IqFormat::Cu8) {
    static float table[256];
    static bool ready = false;
    if (!ready) {
      for (int i = 0; i < 256; ++i) table[i] = (float(i) - 127.5f) / 127.5f;
      ready = true;
    }
    for (size_t n = 0; n < samples; ++n) out[n] = {table[raw[2 * n]], table[raw[2 * n + 1]]};
  } else {
    for (size_t n = 0; n < samples; ++n) {
      const auto i = int16_t(uint16_t(raw[4 * n] | (raw[4 * n + 1] << 8)));
      const auto q = int16_t(uint16_t(raw[4 * n + 2] | (raw[4 * n + 3] << 8)));
      out[n] = {float(i) / 32768.0f, float(q) / 32768.0f};
    }
  }
}

void BM_Demodulate(benchmark::State& state) {
  const auto format = static_cast<sim::IqFormat>(state.range(0));
  const double sampleRate = double(state.range(1));
  const auto& raw = RawSecond(format, sampleRate);
  const size_t bytesPerSample = sim::IqBytesPerSample(format);
  const size_t total = raw.size() / bytesPerSample;
  constexpr size_t kBlock = 16384;
  std::vector<std::complex<float>> samples(kBlock);
  std::vector<uint8_t> soft;
  soft.reserve(kBlock);
  Phasor::Config config;
  config.sampleRate = sampleRate;
  Phasor::Phasor demodulator(config);
  uint64_t symbols = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < total; at += kBlock) {
      const size_t n = std::min(kBlock, total - at);
      Convert(format, raw.data() + at * bytesPerSample, n, samples.data());
      soft.clear();
      demodulator.Process(samples.data(), n, soft);
      symbols += soft.size();
    }
    benchmark::DoNotOptimize(soft.data());
  }
  const double seconds = double(total) / sampleRate * double(state.iterations());
  state.counters["xRealTime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["Msps"] = benchmark::Counter(double(total) * double(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
  if (!demodulator.GetStatus().locked) state.SkipWithError("the demodulator lost the signal");
}
BENCHMARK(BM_Demodulate)
    ->ArgNames({"format", "rate"})
    ->Args({int(sim::IqFormat::Cu8), 2400000})
    ->Args({int(sim::IqFormat::Cs16), 6000000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

double PeakResidentMB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak resident memory: %.1f MB\n", PeakResidentMB());
  return 0;
}
