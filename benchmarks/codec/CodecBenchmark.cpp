// Throughput of the codec libraries, and of libfec's K = 7 Viterbi decoder on
// the same noisy symbols when it is installed. After the runs, one line per
// Eb/N0 gives our decoder's rate as a multiple of the peer's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Ombrith/Ombrith.h"
#include "Veltrane/Veltrane.h"
#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

#ifdef HAVE_LIBFEC
extern "C" {
#include <fec.h>
}
#endif

namespace {

constexpr size_t kStreamBytes = 1 << 17;  // 2^20 data bits per decoded stream

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct NoisyStream {
  std::vector<uint8_t> data;
  std::vector<uint8_t> symbols;  // whole blocks of 128, tail included
};

const NoisyStream& StreamAt(int ebN0dB) {
  static std::map<int, NoisyStream> streams;
  auto it = streams.find(ebN0dB);
  if (it == streams.end()) {
    NoisyStream s;
    s.data = RandomBytes(kStreamBytes, 42);
    sim::Channel channel({.ebN0dB = static_cast<double>(ebN0dB), .seed = 7});
    s.symbols = sim::CodedSoftSymbols(s.data, channel);
    it = streams.emplace(ebN0dB, std::move(s)).first;
  }
  return it->second;
}

void SetDecodeCounters(benchmark::State& state, const NoisyStream& s, const std::vector<uint8_t>& decoded) {
  const double bits = 8.0 * static_cast<double>(s.data.size());
  state.counters["Mbit/s"] =
      benchmark::Counter(bits * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["BER"] = static_cast<double>(sim::CountBitErrors(decoded, s.data)) / bits;
}

void BM_Decode27(benchmark::State& state) {
  const NoisyStream& s = StreamAt(static_cast<int>(state.range(0)));
  const size_t blocks = s.symbols.size() / 128;
  std::vector<uint8_t> decoded(8 * blocks);
  for (auto _ : state) {
    Ombrith::Ombrith decoder;
    uint8_t unused[8];
    decoder.Decode27(s.symbols.data(), unused);
    for (size_t n = 1; n < blocks; ++n) decoder.Decode27(s.symbols.data() + 128 * n, decoded.data() + 8 * (n - 1));
    benchmark::DoNotOptimize(decoded.data());
  }
  SetDecodeCounters(state, s, decoded);
}
BENCHMARK(BM_Decode27)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

#ifdef HAVE_LIBFEC
void BM_LibfecViterbi27(benchmark::State& state) {
  const NoisyStream& s = StreamAt(static_cast<int>(state.range(0)));
  const int nbits = static_cast<int>(8 * s.data.size());
  int polys[2] = {0x6D, 0x4F};
  set_viterbi27_polynomial(polys);
  void* vp = create_viterbi27(nbits);
  std::vector<uint8_t> symbols(s.symbols.begin(), s.symbols.begin() + 2 * (nbits + 6));
  std::vector<uint8_t> decoded(s.data.size());
  for (auto _ : state) {
    init_viterbi27(vp, 0);
    update_viterbi27_blk(vp, symbols.data(), nbits + 6);
    chainback_viterbi27(vp, decoded.data(), static_cast<unsigned>(nbits), 0);
    benchmark::DoNotOptimize(decoded.data());
  }
  delete_viterbi27(vp);
  SetDecodeCounters(state, s, decoded);
}
BENCHMARK(BM_LibfecViterbi27)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
#endif

void BM_Encode27(benchmark::State& state) {
  const std::vector<uint8_t> data = RandomBytes(8192, 1);
  std::vector<uint8_t> symbols(16 * data.size() + 12);
  Ombrith::Ombrith codec;
  for (auto _ : state) {
    codec.Encode27(symbols.data(), data.data(), static_cast<uint32_t>(data.size()), 0, 0);
    benchmark::DoNotOptimize(symbols.data());
  }
  state.counters["Mbit/s"] = benchmark::Counter(8.0 * static_cast<double>(data.size()) *
                                                    static_cast<double>(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Encode27);

void BM_VeltraneDecode(benchmark::State& state) {
  std::vector<uint8_t> buffer = RandomBytes(1 << 20, 2);
  Veltrane::Veltrane decoder;
  for (auto _ : state) {
    decoder.Decode(buffer.data(), static_cast<int>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_VeltraneDecode);

// Keeps the decoders' rates so that main can print ours / peer.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto it = run.counters.find("Mbit/s");
      if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
        rates[run.benchmark_name()] = it->second.value;
      auto ber = run.counters.find("BER");
      if (ber != run.counters.end()) bers[run.benchmark_name()] = ber->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates, bers;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* db : {"3", "4"}) {
    const std::string ours = std::string("BM_Decode27/") + db;
    const std::string peer = std::string("BM_LibfecViterbi27/") + db;
    if (!reporter.rates.count(ours) || !reporter.rates.count(peer)) continue;
    std::printf("Decode27 vs libfec viterbi27 at Eb/N0 %s dB: ours %.1f Mbit/s (BER %.2e), peer %.1f Mbit/s (BER %.2e), ratio %.1fx\n",
                db, reporter.rates[ours], reporter.bers[ours], reporter.rates[peer], reporter.bers[peer],
                reporter.rates[ours] / reporter.rates[peer]);
  }
  benchmark::Shutdown();
  return 0;
}
