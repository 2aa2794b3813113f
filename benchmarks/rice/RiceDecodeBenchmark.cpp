// Rice decoding throughput (MB/s of output) on 8-bit packets of 2712
// columns, one decoder object per packet as the file check builds it,
// beside libaec decoding the same packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "LibaecPeer.h"
#include "RiceImageSource.h"
#include "Sarnavel/rice/FastRiceDecompression.h"
#include "Sarnavel/rice/RiceDecompression.h"

namespace {

constexpr int kLinesPerImage = 64;

struct PacketSet {
  std::vector<std::vector<uint8_t>> packets;
  int linesPerPacket = 1;
  size_t outputBytes = 0;
};

// Content 0: recorded (falls back to synthetic), 1: synthetic.
const PacketSet& Packets(int content, int linesPerPacket) {
  static std::map<std::pair<int, int>, PacketSet> cache;
  PacketSet& set = cache[{content, linesPerPacket}];
  if (!set.packets.empty()) return set;
  std::vector<uint32_t> image =
      content == 0 ? RecordedImage(kLinesPerImage) : std::vector<uint32_t>{};
  if (image.empty()) image = SyntheticImage(kLinesPerImage);
  set.linesPerPacket = linesPerPacket;
  const size_t perPacket = static_cast<size_t>(kBenchColumns) * linesPerPacket;
  for (size_t at = 0; at < image.size(); at += perPacket) {
    std::vector<uint32_t> part(image.begin() + static_cast<long>(at),
                               image.begin() + static_cast<long>(at + perPacket));
    set.packets.push_back(libaec_peer::Encode(part, 8, 16, kBenchColumns));
    set.outputBytes += perPacket;
  }
  return set;
}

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
  for (auto _ : state) {
    for (const auto& packet : set.packets) {
      Decoder d(49, 8, 16, kBenchColumns, set.linesPerPacket, build...);
      const bool ok = d.Decompress(packet.data(), static_cast<int>(packet.size()));
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(d.GetOutputBuffer()[0]);
    }
  }
  Report(state, set);
}

void BM_Rice_Libaec(benchmark::State& state) {
  const PacketSet& set =
      Packets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint8_t> out(static_cast<size_t>(kBenchColumns) * set.linesPerPacket + 64);
  for (auto _ : state) {
    for (const auto& packet : set.packets) {
      const bool ok = libaec_peer::Decode(
          packet, 8, 16, kBenchColumns, out.data(),
          static_cast<size_t>((kBenchColumns + 15) / 16 * 16) * set.linesPerPacket);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(out[0]);
    }
  }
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
