// Rice decoding throughput (MB/s of output) on 8-bit packets of 2712
// columns, one decoder object per packet as the file check builds it,
// beside libaec decoding the same packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "benchmarks/rice/RicePacketSets.h"
#include "Sarnavel/rice/FastRiceDecompression.h"
#include "Sarnavel/rice/RiceDecompression.h"

namespace {

using PacketSet = bench::RicePacketSet;

const PacketSet& Packets(int content, int linesPerPacket) { return bench::RicePackets(content, linesPerPacket); }

void Report(benchmark::State& state, const PacketSet& set) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.outputBytes));
  size_t in = 0;
  for (const auto& p : set.packets) in += p.size();
  state.counters["ratio_in_out"] = static_cast<double>(in) / static_cast<double>(set.outputBytes);
}

template <class Decoder, class... Build>
void BM_Rice(benchmark::State& state, Build... build) {
  const PacketSet& set =
      Packets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(bench::DecodeRicePackets<Decoder>(set, build...));
  Report(state, set);
}

void BM_Rice_Libaec(benchmark::State& state) {
  const PacketSet& set =
      Packets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint8_t> out;
  for (auto _ : state) benchmark::DoNotOptimize(bench::DecodeRicePacketsWithLibaec(set, out));
  Report(state, set);
}

void Shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"recorded0_synthetic1", "lines"});
  for (int content : {0, 1})
    for (int lines : {1, 8}) b->Args({content, lines});
}

void BM_Rice_Reference(benchmark::State& state) { BM_Rice<CRiceDecompression>(state); }
void BM_Rice_FastPortable(benchmark::State& state) {
  BM_Rice<CFastRiceDecompression>(state, CFastRiceDecompression::Build::Portable);
}
void BM_Rice_Fast(benchmark::State& state) {
  BM_Rice<CFastRiceDecompression>(state, CFastRiceDecompression::Build::Best);
}

BENCHMARK(BM_Rice_Reference)->Apply(Shapes);
BENCHMARK(BM_Rice_FastPortable)->Apply(Shapes);
BENCHMARK(BM_Rice_Fast)->Apply(Shapes);
BENCHMARK(BM_Rice_Libaec)->Apply(Shapes);

}  // namespace

BENCHMARK_MAIN();
