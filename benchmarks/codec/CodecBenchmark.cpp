// Throughput of the codec libraries, and of the peers' K = 7 Viterbi decoders
// on the same noisy symbols where they are installed: libfec's viterbi27, and
// VOLK's add-compare-select kernel alone and with a scalar traceback. After
// the runs, one line per comparison gives our decoder's rate as a multiple of
// the peer's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Ombrith/Ombrith.h"
#include "Veltrane/Veltrane.h"
#include "benchmarks/common/ViterbiStreams.h"
#include "simulator/CodedLink.h"

#ifdef HAVE_LIBFEC
extern "C" {
#include <fec.h>
}
#endif

namespace {

using bench::CodedStream;
using bench::RandomBytes;

const CodedStream& StreamAt(int ebN0dB) { return bench::NoisyStream(ebN0dB); }

void SetDecodeCounters(benchmark::State& state, const CodedStream& s, const std::vector<uint8_t>& decoded) {
  const double bits = 8.0 * static_cast<double>(s.data.size());
  state.counters["Mbit/s"] =
      benchmark::Counter(bits * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["BER"] = static_cast<double>(sim::CountBitErrors(decoded, s.data)) / bits;
}

void BM_Decode27(benchmark::State& state) {
  const CodedStream& s = StreamAt(static_cast<int>(state.range(0)));
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    bench::DecodeWithOmbrith(s, decoded);
    benchmark::DoNotOptimize(decoded.data());
  }
  SetDecodeCounters(state, s, decoded);
}
BENCHMARK(BM_Decode27)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

#ifdef HAVE_LIBFEC
void BM_LibfecViterbi27(benchmark::State& state) {
  const CodedStream& s = StreamAt(static_cast<int>(state.range(0)));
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

#ifdef HAVE_VOLK
void VolkDecode(benchmark::State& state, bool traceback) {
  const CodedStream& s = StreamAt(static_cast<int>(state.range(0)));
  bench::VolkK7Decoder volk(s);
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    volk.Decode(traceback, decoded);
    benchmark::DoNotOptimize(decoded.data());
    benchmark::DoNotOptimize(volk.decisions());
  }
  if (traceback)
    SetDecodeCounters(state, s, decoded);
  else
    state.counters["Mbit/s"] = benchmark::Counter(static_cast<double>(volk.bits()) * static_cast<double>(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}
void BM_VolkConvK7(benchmark::State& state) { VolkDecode(state, false); }
void BM_VolkConvK7WithTraceback(benchmark::State& state) { VolkDecode(state, true); }
BENCHMARK(BM_VolkConvK7)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolkConvK7WithTraceback)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);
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
  const struct {
    const char* peer;
    const char* label;
  } peers[] = {{"BM_LibfecViterbi27", "libfec viterbi27"},
               {"BM_VolkConvK7WithTraceback", "VOLK conv_k7_r2 + scalar traceback"},
               {"BM_VolkConvK7", "VOLK conv_k7_r2 alone"}};
  for (const auto& p : peers) {
    for (const char* db : {"3", "4"}) {
      const std::string ours = std::string("BM_Decode27/") + db;
      const std::string peer = std::string(p.peer) + "/" + db;
      if (!reporter.rates.count(ours) || !reporter.rates.count(peer)) continue;
      std::printf("Decode27 vs %s at Eb/N0 %s dB: ours %.1f Mbit/s (BER %.2e), peer %.1f Mbit/s", p.label, db,
                  reporter.rates[ours], reporter.bers[ours], reporter.rates[peer]);
      if (reporter.bers.count(peer)) std::printf(" (BER %.2e)", reporter.bers[peer]);
      std::printf(", ratio %.2fx\n", reporter.rates[ours] / reporter.rates[peer]);
    }
  }
  benchmark::Shutdown();
  return 0;
}
