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
#include <set>
#include <random>
#include <string>
#include <vector>

#include "Ombrith/Ombrith.h"
#include "Ombrith/viterbi.h"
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

// Keeps each stream in a static map behind the returned reference, so benchmarks that ask for the
// same Eb/N0 decode identical symbols and only the first caller pays for building them, before its
// timed loop.
const CodedStream& StreamAt(int ebN0dB) { return bench::NoisyStream(ebN0dB); }

// Call this after the timed loop. `decoded` then holds the last iteration's output, which is what
// the bit error rate is measured on.
void SetDecodeCounters(benchmark::State& state, const CodedStream& s, const std::vector<uint8_t>& decoded) {
  const double bits = 8.0 * static_cast<double>(s.data.size());
  // kIsRate divides the total by the elapsed time when the run is reported. One iteration decodes
  // 2^20 data bits, or 1.048576 Mbit, so 100 iterations in one second give about 104.9 Mbit/s. The
  // tail and padding symbols are not counted.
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
// The argument becomes part of the registered name, as in BM_Decode27/3. The comparisons in main
// look rates up by that exact text, so renaming a benchmark or changing its arguments must be
// matched there.
BENCHMARK(BM_Decode27)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// Each decoding path on its own (0 the scalar reference steps, 1 SSE4.1,
// 2 AVX2, 3 AVX-512, 4 NEON), block by block on the 3 dB stream; skipped
// where the CPU lacks the instructions.
void BM_DecodePath(benchmark::State& state) {
  const auto path = static_cast<viterbi::DecodePath>(state.range(0));
  // Tries the path on a temporary decoder, so an unavailable one is skipped before any stream is
  // built. The decoders in the loop can then ignore UsePath's result.
  if (!viterbi().UsePath(path)) {
    state.SkipWithError("this CPU lacks the instructions of this path");
    return;
  }
  const CodedStream& s = StreamAt(3);
  // A block is 128 symbols, two per data bit, so it yields 64 bits or 8 bytes. The 2^20 data bits
  // and 6 tail bits take 2097164 symbols, which need at least 16385 blocks.
  const size_t blocks = s.symbols.size() / 128;
  std::vector<uint8_t> decoded(8 * blocks);
  for (auto _ : state) {
    // A new decoder in each iteration starts the stream without state from the previous pass, so
    // construction and path selection are part of the measured time.
    viterbi decoder;
    decoder.UsePath(path);
    uint8_t unused[8];
    decoder.decode(s.symbols.data(), unused);
    // Output lags input by one block: the call on block n writes the bytes of block n - 1. The
    // priming call above therefore writes to `unused`, and the last 8 bytes of `decoded` are not
    // written here.
    for (size_t n = 1; n < blocks; ++n) decoder.decode(s.symbols.data() + 128 * n, decoded.data() + 8 * (n - 1));
    benchmark::DoNotOptimize(decoded.data());
  }
  SetDecodeCounters(state, s, decoded);
}
BENCHMARK(BM_DecodePath)->Arg(static_cast<int>(viterbi::DecodePath::Scalar))
    ->Arg(static_cast<int>(viterbi::DecodePath::Sse41))->Arg(static_cast<int>(viterbi::DecodePath::Avx2))
    ->Arg(static_cast<int>(viterbi::DecodePath::Avx512))->Arg(static_cast<int>(viterbi::DecodePath::Neon))
    ->Unit(benchmark::kMillisecond);

// The same paths through the bulk entry, the whole stream in one call.
void BM_DecodeBlocksPath(benchmark::State& state) {
  const auto path = static_cast<viterbi::DecodePath>(state.range(0));
  if (!viterbi().UsePath(path)) {
    state.SkipWithError("this CPU lacks the instructions of this path");
    return;
  }
  const CodedStream& s = StreamAt(3);
  const size_t blocks = s.symbols.size() / 128;
  std::vector<uint8_t> decoded(8 * blocks);
  for (auto _ : state) {
    viterbi decoder;
    decoder.UsePath(path);
    decoder.DecodeBlocks(s.symbols.data(), blocks, decoded.data());
    benchmark::DoNotOptimize(decoded.data());
  }
  SetDecodeCounters(state, s, decoded);
}
BENCHMARK(BM_DecodeBlocksPath)->Arg(static_cast<int>(viterbi::DecodePath::Avx2))
    ->Arg(static_cast<int>(viterbi::DecodePath::Avx512))->Unit(benchmark::kMillisecond);

#ifdef HAVE_LIBFEC
void BM_LibfecViterbi27(benchmark::State& state) {
  const CodedStream& s = StreamAt(static_cast<int>(state.range(0)));
  const int nbits = static_cast<int>(8 * s.data.size());
  // The same two masks, in the same order, build the branch table of VolkK7Decoder, so both peers
  // decode the same code.
  int polys[2] = {0x6D, 0x4F};
  set_viterbi27_polynomial(polys);
  void* vp = create_viterbi27(nbits);
  // Takes two symbols for each data bit and each of the 6 tail bits, leaving out the padding that
  // fills up the last block. The copy also gives libfec a mutable buffer, made outside the timing.
  std::vector<uint8_t> symbols(s.symbols.begin(), s.symbols.begin() + 2 * (nbits + 6));
  std::vector<uint8_t> decoded(s.data.size());
  for (auto _ : state) {
    // Resets the path metrics to start from state 0 and rewinds the decision store. Without it,
    // the next update would append past the nbits + 6 steps the decoder was created for.
    init_viterbi27(vp, 0);
    update_viterbi27_blk(vp, symbols.data(), nbits + 6);
    // The walk back starts from state 0 because the 6 tail bits return the encoder there. Only the
    // nbits data bits are written out.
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
  // Built once outside the loop, so the aligned allocations, the branch table and the symbol copy
  // are not timed.
  bench::VolkK7Decoder volk(s);
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    volk.Decode(traceback, decoded);
    benchmark::DoNotOptimize(decoded.data());
    // Without traceback nothing reads the kernel's decisions, so they are marked as used here to
    // keep that work from being optimized away.
    benchmark::DoNotOptimize(volk.decisions());
  }
  // The kernel alone yields decisions but no decoded bits, so it reports a rate without a BER, and
  // main leaves the peer's BER out of that line.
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
  // Each byte gives 8 bits of two symbols, hence 16, and the 6 tail bits add 12: 131084 symbols
  // for 8192 bytes.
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
    // The buffer is not refilled between iterations, so each call works on whatever the previous
    // one left in it.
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
    // With --benchmark_repetitions the median stands for the benchmark.
    for (const Run& run : runs) {
      // Iteration runs and their median share one run_name, hence one map key. Other aggregates,
      // such as mean and stddev, are passed over.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = run.run_name.str();
      auto it = run.counters.find("Mbit/s");
      // Until a median arrives, each repetition overwrites the last; afterwards only a median may.
      // Rates of 100, 120 and 110 leave 110 stored once the median is seen. A skipped run has no
      // such counter and leaves no entry.
      if (it != run.counters.end() && (median || !medians.count(name))) rates[name] = it->second.value;
      auto ber = run.counters.find("BER");
      if (ber != run.counters.end()) bers[name] = ber->second.value;
      if (median) medians.insert(name);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates, bers;
  std::set<std::string> medians;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const struct {
    const char *ours, *peer, *label;
  } comparisons[] = {
      {"BM_Decode27/3", "BM_DecodePath/0", "the scalar reference steps at Eb/N0 3 dB"},
      {"BM_Decode27/3", "BM_LibfecViterbi27/3", "libfec viterbi27 at Eb/N0 3 dB"},
      {"BM_Decode27/4", "BM_LibfecViterbi27/4", "libfec viterbi27 at Eb/N0 4 dB"},
      {"BM_Decode27/3", "BM_VolkConvK7WithTraceback/3", "VOLK conv_k7_r2 + scalar traceback at Eb/N0 3 dB"},
      {"BM_Decode27/4", "BM_VolkConvK7WithTraceback/4", "VOLK conv_k7_r2 + scalar traceback at Eb/N0 4 dB"},
      {"BM_Decode27/3", "BM_VolkConvK7/3", "VOLK conv_k7_r2 alone (no traceback) at Eb/N0 3 dB"},
  };
  for (const auto& c : comparisons) {
    // Drops a comparison when either side has no rate, because it was filtered out, not built in
    // or skipped. Checking with count first keeps operator[] below from inserting a zero that
    // would be printed or divided by.
    if (!reporter.rates.count(c.ours) || !reporter.rates.count(c.peer)) continue;
    std::printf("Decode27 vs %s: ours %.1f Mbit/s (BER %.2e), peer %.1f Mbit/s", c.label, reporter.rates[c.ours],
                reporter.bers[c.ours], reporter.rates[c.peer]);
    if (reporter.bers.count(c.peer)) std::printf(" (BER %.2e)", reporter.bers[c.peer]);
    std::printf(", ratio %.2fx\n", reporter.rates[c.ours] / reporter.rates[c.peer]);
  }
  benchmark::Shutdown();
  return 0;
}
