// Rice decoding throughput (MB/s of output) on 8-bit packets of 2712
// columns, one decoder object per packet as the file check builds it,
// beside libaec decoding the same packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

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
