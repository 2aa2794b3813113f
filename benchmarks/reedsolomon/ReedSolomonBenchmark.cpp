// Blocks per second for clean blocks and for 8 and 16 symbol errors in every
// codeword; libfec's decoder side by side on the same blocks when installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "Sarnavel/reedsolomon/ReedSolomon.h"
#include "benchmarks/common/RsBlocks.h"

namespace {

using Block = bench::RsBlock;
using bench::NoisyRsBlocks;

// Times one decode path over prepared blocks, one block per iteration. Block generation and
// decoder construction stay outside the timed loop.
void DecodeWith(benchmark::State& state, CReedSolomon::DecodePath path) {
  const std::vector<Block> blocks = NoisyRsBlocks(static_cast<int>(state.range(0)));
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  // A path this CPU lacks is reported as skipped rather than timed under the wrong name.
  if (!rs.SelectDecodePath(path)) {
    state.SkipWithError("decode path not available on this CPU");
    return;
  }
  Block work;
  size_t next = 0;
  for (auto _ : state) {
    // Decoding gets a fresh copy, so the prepared blocks keep their errors and each round through
    // them meets the same load. The copy is part of the measured time, here and in the libfec case
    // alike.
    work = blocks[next++ % blocks.size()];
    rs.Decode(work.data());
    benchmark::DoNotOptimize(rs.CorrectableErrorsInFrame());
    benchmark::ClobberMemory();
  }
  // Yields the items_per_second counter that RatioReporter looks up; one item is one block.
  state.SetItemsProcessed(state.iterations());
}
// The path a new decoder picks on this CPU: what the frame receiver runs.
void BM_Ours(benchmark::State& state) {
  // The temporary decoder only tells which path it picked; DecodeWith builds its own and selects
  // that path.
  DecodeWith(state, CReedSolomon(8, 16, 112, 11, 0, 4, 0, 1).ActiveDecodePath());
}
BENCHMARK(BM_Ours)->ArgName("errors")->Arg(0)->Arg(8)->Arg(16);

void BM_OursReference(benchmark::State& state) { DecodeWith(state, CReedSolomon::DecodePath::Reference); }
void BM_OursPortable(benchmark::State& state) { DecodeWith(state, CReedSolomon::DecodePath::Portable); }
void BM_OursSse41(benchmark::State& state) { DecodeWith(state, CReedSolomon::DecodePath::Sse41); }
void BM_OursAvx2(benchmark::State& state) { DecodeWith(state, CReedSolomon::DecodePath::Avx2); }
BENCHMARK(BM_OursReference)->ArgName("errors")->Arg(0)->Arg(8)->Arg(16);
BENCHMARK(BM_OursPortable)->ArgName("errors")->Arg(0)->Arg(8)->Arg(16);
BENCHMARK(BM_OursSse41)->ArgName("errors")->Arg(0)->Arg(8)->Arg(16);
BENCHMARK(BM_OursAvx2)->ArgName("errors")->Arg(0)->Arg(8)->Arg(16);

#ifdef HAVE_LIBFEC
void BM_Libfec(benchmark::State& state) {
  const std::vector<Block> blocks = NoisyRsBlocks(static_cast<int>(state.range(0)));
  Block work;
  size_t next = 0;
  for (auto _ : state) {
    work = blocks[next++ % blocks.size()];
    // Same blocks, same copy and same barriers as DecodeWith, so the two rates can be divided by
    // each other.
    benchmark::DoNotOptimize(bench::LibfecDecodeBlock(work));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Libfec)->ArgName("errors")->Arg(0)->Arg(8)->Arg(16);
#endif

// Prints the usual table, then one line per case with ours, the peer and the
// ratio (medians when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A median carries the same run name as its repetitions and is reported after them, so it
      // overwrites their single rates in the map. Mean, deviation and other aggregates must not do
      // so.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto rate = run.counters.find("items_per_second");
      // A run without the counter leaves no entry, and main then omits its ratio line.
      if (rate != run.counters.end()) blocksPerSecond[run.run_name.str()] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> blocksPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const char* cases[][2] = {{"clean blocks", "0"}, {"8 errors per codeword", "8"}, {"16 errors per codeword", "16"}};
  for (const auto& c : cases) {
    // Has to match the registered ArgName and Arg: the key becomes "BM_Ours/errors:16".
    const std::string suffix = std::string("/errors:") + c[1];
    const auto ours = reporter.blocksPerSecond.find("BM_Ours" + suffix);
    const auto peer = reporter.blocksPerSecond.find("BM_Libfec" + suffix);
    // Either side can be absent, through a command-line filter or a build without libfec.
    if (ours == reporter.blocksPerSecond.end() || peer == reporter.blocksPerSecond.end()) continue;
    // Above 1 ours is faster: 50,000 against 20,000 blocks/s prints 2.5x.
    std::printf("RS decode, %s: ours %.0f blocks/s, libfec %.0f blocks/s, ratio %.1fx\n", c[0],
                ours->second, peer->second, ours->second / peer->second);
  }
  return 0;
}
