// Rice decoding throughput (MB/s of output) on 8-bit packets of 2712
// columns, one decoder object per packet as the file check builds it,
// beside libaec decoding the same packets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Sarnavel/rice/FastRiceDecompression.h"
#include "Sarnavel/rice/RiceDecompression.h"
#include "benchmarks/rice/RicePacketSets.h"

namespace {

using PacketSet = bench::RicePacketSet;

void Report(benchmark::State& state, const PacketSet& set) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.outputBytes));
  size_t in = 0;
  for (const auto& p : set.packets) in += p.size();
  state.counters["ratio_in_out"] = static_cast<double>(in) / static_cast<double>(set.outputBytes);
}

template <class Decoder, class... Build>
void DecodeAll(const PacketSet& set, Build... build) {
  benchmark::DoNotOptimize(bench::DecodeRicePackets<Decoder>(set, build...));
}

void LibaecAll(const PacketSet& set, std::vector<uint8_t>& out) {
  benchmark::DoNotOptimize(bench::DecodeRicePacketsWithLibaec(set, out));
}

const PacketSet& SetFor(const benchmark::State& state) {
  return bench::RicePackets(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

template <class Decoder, class... Build>
void BM_Rice(benchmark::State& state, Build... build) {
  const PacketSet& set = SetFor(state);
  for (auto _ : state) DecodeAll<Decoder>(set, build...);
  Report(state, set);
}

void BM_Rice_Libaec(benchmark::State& state) {
  const PacketSet& set = SetFor(state);
  std::vector<uint8_t> out;
  for (auto _ : state) LibaecAll(set, out);
  Report(state, set);
}

// Ours and libaec in turn within each iteration, each timed on its own: on a
// shared machine both see the same load, so their ratio holds up better
// than one of two separate runs.
void BM_Rice_Paired(benchmark::State& state) {
  const PacketSet& set = SetFor(state);
  std::vector<uint8_t> out;
  double ours = 0, peer = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    DecodeAll<CFastRiceDecompression>(set, CFastRiceDecompression::Build::Best);
    const auto t1 = std::chrono::steady_clock::now();
    LibaecAll(set, out);
    const auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    peer += std::chrono::duration<double>(t2 - t1).count();
  }
  const double bytes =
      static_cast<double>(state.iterations()) * static_cast<double>(set.outputBytes);
  state.counters["ours_MBps"] = bytes / ours / 1e6;
  state.counters["libaec_MBps"] = bytes / peer / 1e6;
  state.counters["ratio"] = peer / ours;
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
                  {"Reference", BM_Rice_Reference},
                  {"Paired", BM_Rice_Paired}};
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
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      // "Rice/<decoder>/<content>/..." -> decoder, and the shape behind it.
      const std::string name = run.run_name.function_name;
      const size_t at = name.find('/', 5);
      const std::string decoder = name.substr(5, at - 5);
      std::string args = run.run_name.args;  // "content:N/lines:L": the content is named already
      args = args.substr(args.find('/') + 1);
      const std::string shape = name.substr(at + 1) + "/" + args;
      auto& rates = median ? median_ : single_;
      if (decoder == "Paired") {
        rates["Paired"][shape] = run.counters.at("ours_MBps");
        rates["PairedPeer"][shape] = run.counters.at("libaec_MBps");
      } else if (run.counters.count("bytes_per_second")) {
        rates[decoder][shape] = run.counters.at("bytes_per_second") / 1e6;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Summary() const {
    const auto& rates = median_.empty() ? single_ : median_;
    Lines(rates, "Paired", "PairedPeer", " (paired runs)");
    for (const char* ours : {"Fast", "FastPortable", "Reference"}) Lines(rates, ours, "libaec", "");
  }

 private:
  using Rates = std::map<std::string, std::map<std::string, double>>;

  static void Lines(const Rates& rates, const std::string& ours, const std::string& peer,
                    const char* note) {
    const auto mine = rates.find(ours), theirs = rates.find(peer);
    if (mine == rates.end() || theirs == rates.end()) return;
    for (const auto& [shape, rate] : mine->second) {
      const auto other = theirs->second.find(shape);
      if (other == theirs->second.end() || other->second <= 0) continue;
      std::printf("Rice decode %s %s%s: ours %.0f MB/s, libaec %.0f MB/s, ratio %.1fx\n",
                  ours.c_str(), shape.c_str(), note, rate, other->second, rate / other->second);
    }
  }

  Rates single_, median_;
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
