// The demodulator on simulated HRIT: its rate as a multiple of real time at
// 2.4 Msps (from cu8 samples, as rtl_sdr gives them) and 6 Msps (from cs16,
// as airspy gives them), one core; then, printed, the time to the first
// lock at Eb/N0 4 dB, the implementation loss (channel symbol error rate
// against the coherent bound Q(sqrt(2 Es/N0))) with a carrier 37 kHz off
// drifting 20 Hz/s and a sample clock 60 ppm off, and the peak resident
// memory.
#include <benchmark/benchmark.h>

#include "lritrx/input/SampleEncoding.h"

#include <algorithm>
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

// What the program's reader does: raw bytes to complex float.
lritrx::SampleDecoder Reader(sim::IqFormat format) {
  return lritrx::SampleDecoder(format == sim::IqFormat::Cu8 ? lritrx::kCu8 : lritrx::kCs16);
}

void BM_Demodulate(benchmark::State& state) {
  const auto format = static_cast<sim::IqFormat>(state.range(0));
  const double sampleRate = double(state.range(1));
  const auto& raw = RawSecond(format, sampleRate);
  const size_t bytesPerSample = sim::IqBytesPerSample(format);
  const size_t total = raw.size() / bytesPerSample;
  constexpr size_t kBlock = 16384;
  std::vector<std::complex<float>> samples;
  samples.reserve(kBlock);
  lritrx::SampleDecoder reader = Reader(format);
  std::vector<uint8_t> soft;
  soft.reserve(kBlock);
  Phasor::Config config;
  config.sampleRate = sampleRate;
  Phasor::Phasor demodulator(config);
  uint64_t symbols = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < total; at += kBlock) {
      const size_t n = std::min(kBlock, total - at);
      samples.clear();
      reader.Decode(raw.data() + at * bytesPerSample, n * bytesPerSample, samples);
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

// Received symbol j carries sent symbol j - lag (inverted or not): the lag
// with the strongest agreement over `window` symbols from `at`.
struct Alignment {
  long lag = 0;
  bool inverted = false;
};
Alignment Align(const std::vector<uint8_t>& soft, const std::vector<uint8_t>& bits, size_t at) {
  const size_t window = 1024;
  double best = 0;
  Alignment found;
  for (long lag = -400; lag <= 400; ++lag) {
    double sum = 0;
    for (size_t j = at; j < at + window && j < soft.size(); ++j) {
      const long k = long(j) - lag;
      if (k >= 0 && k < long(bits.size())) sum += (double(soft[j]) - 128.0) * (bits[size_t(k)] ? 1.0 : -1.0);
    }
    if (std::fabs(sum) > std::fabs(best)) best = sum, found = {lag, sum < 0};
  }
  return found;
}

double Bound(double esN0Db) { return 0.5 * std::erfc(std::sqrt(std::pow(10.0, esN0Db / 10.0))); }

double EsN0ForRate(double rate) {
  double lo = -10, hi = 15;
  for (int i = 0; i < 60; ++i) {
    const double mid = 0.5 * (lo + hi);
    (Bound(mid) > rate ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

struct Run {
  Phasor::Status status;
  size_t errors = 0, counted = 0;
  double firstCleanSeconds = -1;  // start of the first 2000 symbols with at most twice the bound's errors
};

Run Measure(double esN0Db, size_t symbols, uint32_t seed) {
  const auto bits = RandomBits(symbols, seed);
  sim::IqOptions o = Impaired(2.4e6, esN0Db);
  o.seed = seed;
  const auto iq = Modulate(o, bits);
  Phasor::Config config;
  config.sampleRate = 2.4e6;
  Phasor::Phasor demodulator(config);
  std::vector<uint8_t> soft;
  demodulator.Process(iq.data(), iq.size(), soft);
  Run run;
  run.status = demodulator.GetStatus();
  if (!run.status.locked) return run;
  const Alignment a = Align(soft, bits, soft.size() / 2);
  auto wrong = [&](size_t j) {
    const long k = long(j) - a.lag;
    if (k < 0 || k >= long(bits.size())) return -1;
    return ((soft[j] >= 128) != (bits[size_t(k)] != 0)) != a.inverted ? 1 : 0;
  };
  // Where the symbols first come right.
  const size_t stretch = 2000;
  for (size_t j = 0; j + stretch < soft.size() && run.firstCleanSeconds < 0; j += 100) {
    size_t e = 0;
    for (size_t k = j; k < j + stretch; ++k) e += wrong(k) == 1 ? 1 : 0;
    if (double(e) <= 2.0 * Bound(esN0Db) * double(stretch)) run.firstCleanSeconds = double(j) / kHrit;
  }
  const size_t from = size_t(run.status.secondsToLock * kHrit) + 5000;
  for (size_t j = from; j + 200 < soft.size(); ++j) {
    const int w = wrong(j);
    if (w < 0) continue;
    run.errors += size_t(w);
    ++run.counted;
  }
  return run;
}

// Time to the first lock at Eb/N0 4 dB, over several passes.
void TimeToLock() {
  std::vector<double> lock, clean;
  for (uint32_t seed = 1; seed <= 9; ++seed) {
    const Run run = Measure(sim::EsN0FromEbN0(4), 150000, seed);
    lock.push_back(run.status.secondsToLock);
    clean.push_back(run.firstCleanSeconds);
  }
  std::sort(lock.begin(), lock.end());
  std::sort(clean.begin(), clean.end());
  std::printf("time to first lock at Eb/N0 4 dB (2.4 Msps, +37 kHz, 20 Hz/s, 60 ppm), 9 passes: "
              "median %.1f ms, worst %.1f ms of signal; symbols right from median %.1f ms, worst %.1f ms\n",
              1e3 * lock[4], 1e3 * lock.back(), 1e3 * clean[4], 1e3 * clean.back());
}

// Channel symbol error rate after the demodulator against the bound.
void ImplementationLoss() {
  std::printf("implementation loss (HRIT, 2.4 Msps, +37 kHz, 20 Hz/s, 60 ppm):\n");
  std::printf("  Es/N0 dB | symbol error rate | bound Q(sqrt(2Es/N0)) | loss dB\n");
  for (int esN0 = 0; esN0 <= 6; ++esN0) {
    const Run run = Measure(esN0, 1500000, 40 + uint32_t(esN0));
    if (!run.status.locked || run.counted == 0) {
      std::printf("  %d | no lock\n", esN0);
      continue;
    }
    const double rate = double(run.errors) / double(run.counted);
    std::printf("  %8d | %17.5f | %21.5f | %7.2f\n", esN0, rate, Bound(esN0), double(esN0) - EsN0ForRate(rate));
  }
}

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
  std::printf("peak resident memory (rate runs): %.1f MB\n", PeakResidentMB());
  TimeToLock();
  ImplementationLoss();
  return 0;
}
