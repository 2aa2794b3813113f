// Rice decoding throughput (MB/s of output) on 8-bit packets of 2712
// columns, one decoder object per packet as the file check builds it,
// beside libaec decoding the same packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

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

void BM_Rice_Reference(benchmark::State& state) { BM_Rice<CRiceDecompression>(state); }
void BM_Rice_FastPortable(benchmark::State& state) {
  BM_Rice<CFastRiceDecompression>(state, CFastRiceDecompression::Build::Portable);
}
void BM_Rice_Fast(benchmark::State& state) {
  BM_Rice<CFastRiceDecompression>(state, CFastRiceDecompression::Build::Best);
}

// Each shape's runs stand next to each other, so the load of a shared
// machine weighs alike on ours and the peer.
void RegisterAll() {
  const struct {
    const char* name;
    void (*run)(benchmark::State&);
  } decoders[] = {{"Fast", BM_Rice_Fast},
                  {"libaec", BM_Rice_Libaec},
                  {"FastPortable", BM_Rice_FastPortable},
                  {"Reference", BM_Rice_Reference}};
  for (int content : {0, 1}) {
    for (int lines : {1, 8}) {
      for (const auto& d : decoders) {
        const std::string name =
            std::string("Rice/") + d.name + (content == 0 ? "/recorded" : "/synthetic");
        benchmark::RegisterBenchmark(name.c_str(), d.run)
            ->Args({content, lines})
            ->ArgNames({"content", "lines"});
      }
    }
  }
}

// Prints, after the table, one line per packet shape: our rate, libaec's on
// the same packets, and their ratio (medians when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      // "Rice/<decoder>/<content>/..." -> decoder, and the shape behind it.
      const std::string name = run.run_name.function_name;
      const size_t at = name.find('/', 5);
      const std::string decoder = name.substr(5, at - 5);
      const std::string shape = name.substr(at + 1) + "/" + run.run_name.args;
      if (run.run_type == Run::RT_Iteration) {
        single_[decoder][shape] = rate->second;
      } else if (run.aggregate_name == "median") {
        median_[decoder][shape] = rate->second;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Summary() const {
    const auto& rates_ = median_.empty() ? single_ : median_;
    const auto peer = rates_.find("libaec");
    if (peer == rates_.end()) return;
    for (const char* ours : {"Fast", "FastPortable", "Reference"}) {
      const auto mine = rates_.find(ours);
      if (mine == rates_.end()) continue;
      for (const auto& [shape, rate] : mine->second) {
        const auto theirs = peer->second.find(shape);
        if (theirs == peer->second.end() || theirs->second <= 0) continue;
        std::printf("Rice decode %s %s: ours %.0f MB/s, libaec %.0f MB/s, ratio %.1fx\n", ours,
                    shape.c_str(), rate / 1e6, theirs->second / 1e6, rate / theirs->second);
      }
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> single_, median_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summary();
  benchmark::Shutdown();
  return 0;
}
