// Each performance goal measured side by side with its peer, in one run, on
// identical inputs:
//   Viterbi K = 7 r = 1/2: Decode27 vs VOLK's conv_k7_r2 kernel + traceback,
//   Reed-Solomon (255,223) x 4: CReedSolomon::Decode vs libfec decode_rs_ccsds,
//   Rice: a new CFastRiceDecompression per packet vs libaec aec_decode,
//   the whole chain: soft symbols to files on one core against the downlink
//   symbol rates, and the peak resident memory of `lritrx receive`.
// After the usual table, one line per goal: its name, ours, the peer and the
// ratio (medians when --benchmark_repetitions is given).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Ombrith/Ombrith.h"
#include "Ombrith/viterbi.h"
#include "Sarnavel/reedsolomon/ReedSolomon.h"
#include "benchmarks/common/ReceiveChain.h"
#include "benchmarks/common/RsBlocks.h"
#include "benchmarks/common/ViterbiStreams.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/ReceiveSummary.h"
#include "simulator/CodedLink.h"

#ifdef HAVE_LIBAEC
#include "Sarnavel/rice/FastRiceDecompression.h"
#include "benchmarks/rice/RicePacketSets.h"
#endif

namespace {

namespace fs = std::filesystem;

// Each measured case reports its rate in the counter "rate"; the goal lines
// pair cases by name.
void SetRate(benchmark::State& state, double unitsPerIteration) {
  state.counters["rate"] =
      benchmark::Counter(unitsPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- Viterbi ----

void ViterbiOurs(benchmark::State& state, const bench::CodedStream* s) {
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    bench::DecodeWithOmbrithBlocks(*s, decoded);
    benchmark::DoNotOptimize(decoded.data());
  }
  SetRate(state, 8.0 * static_cast<double>(s->data.size()) / 1e6);
  state.counters["BER"] = static_cast<double>(sim::CountBitErrors(decoded, s->data)) / (8.0 * s->data.size());
}

// One decode path forced, so that every path this CPU has is measured in the
// same run as the default one.
void ViterbiPath(benchmark::State& state, const bench::CodedStream* s, viterbi::DecodePath path) {
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    bench::DecodeWithPath(*s, path, decoded);
    benchmark::DoNotOptimize(decoded.data());
  }
  SetRate(state, 8.0 * static_cast<double>(s->data.size()) / 1e6);
  state.counters["BER"] = static_cast<double>(sim::CountBitErrors(decoded, s->data)) / (8.0 * s->data.size());
}

// Decode27 one block a call, as a caller of the 8-byte contract sees it.
void ViterbiOursPerBlock(benchmark::State& state, const bench::CodedStream* s) {
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    bench::DecodeWithOmbrith(*s, decoded);
    benchmark::DoNotOptimize(decoded.data());
  }
  SetRate(state, 8.0 * static_cast<double>(s->data.size()) / 1e6);
  state.counters["BER"] = static_cast<double>(sim::CountBitErrors(decoded, s->data)) / (8.0 * s->data.size());
}

#ifdef HAVE_VOLK
void ViterbiVolk(benchmark::State& state, const bench::CodedStream* s) {
  bench::VolkK7Decoder volk(*s);
  std::vector<uint8_t> decoded;
  for (auto _ : state) {
    volk.Decode(true, decoded);
    benchmark::DoNotOptimize(decoded.data());
  }
  SetRate(state, static_cast<double>(volk.bits()) / 1e6);
  state.counters["BER"] = static_cast<double>(sim::CountBitErrors(decoded, s->data)) / (8.0 * s->data.size());
}
#endif

// ---- Reed-Solomon ----

void RsOurs(benchmark::State& state, int errors) {
  const auto blocks = bench::NoisyRsBlocks(errors);
  CReedSolomon rs(8, 16, 112, 11, 0, 4, 0, 1);
  bench::RsBlock work;
  size_t next = 0;
  for (auto _ : state) {
    work = blocks[next++ % blocks.size()];
    rs.Decode(work.data());
    benchmark::DoNotOptimize(rs.CorrectableErrorsInFrame());
    benchmark::ClobberMemory();
  }
  SetRate(state, 1.0);
}

#ifdef HAVE_LIBFEC
void RsLibfec(benchmark::State& state, int errors) {
  const auto blocks = bench::NoisyRsBlocks(errors);
  bench::RsBlock work;
  size_t next = 0;
  for (auto _ : state) {
    work = blocks[next++ % blocks.size()];
    benchmark::DoNotOptimize(bench::LibfecDecodeBlock(work));
    benchmark::ClobberMemory();
  }
  SetRate(state, 1.0);
}
#endif

// ---- Rice ----

#ifdef HAVE_LIBAEC
void RiceOurs(benchmark::State& state, int lines) {
  const auto& set = bench::RicePackets(0, lines);
  bool ok = true;
  for (auto _ : state) ok &= bench::DecodeRicePackets<CFastRiceDecompression>(set);
  if (!ok) state.SkipWithError("a packet failed to decode");
  SetRate(state, static_cast<double>(set.outputBytes) / 1e6);
}

void RiceLibaec(benchmark::State& state, int lines) {
  const auto& set = bench::RicePackets(0, lines);
  std::vector<uint8_t> out;
  bool ok = true;
  for (auto _ : state) ok &= bench::DecodeRicePacketsWithLibaec(set, out);
  if (!ok) state.SkipWithError("a packet failed to decode");
  SetRate(state, static_cast<double>(set.outputBytes) / 1e6);
}
#endif

// ---- The whole chain ----

// In this process, fed in the blocks `lritrx receive` reads.
void ChainInProcess(benchmark::State& state) {
  const auto& stream = bench::ChainPass().stream;
  const long files = bench::TimeReceiveInProcess(state, stream);
  if (files < 0) return;
  if (static_cast<size_t>(files) != bench::ChainPass().pass.files.size() * static_cast<size_t>(state.iterations()))
    state.SkipWithError("files went missing");
  SetRate(state, static_cast<double>(stream.size()));
}

// The fastest repetition beside the median: on a loaded machine the least
// disturbed run of each side is the fairer comparison. The aggregate is the
// highest of every measured value: its rate is the fastest repetition's, its
// time the slowest one's, hence "max" rather than "best".
double Highest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }
benchmark::internal::Benchmark* WithMax(benchmark::internal::Benchmark* b) { return b->ComputeStatistics("max", Highest); }

// ---- Goal lines ----

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      const auto rate = run.counters.find("rate");
      if (rate == run.counters.end()) continue;
      // The highest rate of the repetitions.
      if (aggregate && run.aggregate_name == "max") best[run.run_name.str()] = rate->second.value;
      if (aggregate && run.aggregate_name != "median") continue;
      // A median, once there, wins over the single repetitions.
      if (aggregate || !medians_.count(run.run_name.str())) rates[run.run_name.str()] = rate->second.value;
      if (aggregate) medians_[run.run_name.str()] = true;
      const auto ber = run.counters.find("BER");
      if (ber != run.counters.end()) bers[run.run_name.str()] = ber->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates, bers, best;

 private:
  std::map<std::string, bool> medians_;
};

struct Goal {
  std::string line;  // printed name of the comparison
  std::string ours, peer;  // case names
  std::string peerLabel, unit;
};

void PrintGoal(GoalReporter& r, const Goal& g) {
  if (!r.rates.count(g.ours) || !r.rates.count(g.peer)) return;
  const double ours = r.rates[g.ours], peer = r.rates[g.peer];
  std::printf("%s: ours %.1f %s, %s %.1f %s, ratio %.1fx", g.line.c_str(), ours, g.unit.c_str(),
              g.peerLabel.c_str(), peer, g.unit.c_str(), ours / peer);
  if (r.best.count(g.ours) && r.best.count(g.peer))
    std::printf(" (fastest repetitions %.1f / %.1f: %.1fx)", r.best[g.ours], r.best[g.peer], r.best[g.ours] / r.best[g.peer]);
  if (r.bers.count(g.ours) && r.bers.count(g.peer))
    std::printf(" (BER ours %.2e, peer %.2e)", r.bers[g.ours], r.bers[g.peer]);
  std::printf("\n");
}

void PrintChain(GoalReporter& r) {
  const auto it = r.rates.find("chain/ours");
  if (it == r.rates.end()) return;
  const double rate = it->second;
  std::printf("chain soft symbols to files, one core, HRIT: ours %.0f sym/s, HRIT %.0f sym/s, ratio %.1fx", rate,
              lritrx::kHritSymbolRate, rate / lritrx::kHritSymbolRate);
  if (r.best.count("chain/ours"))
    std::printf(" (fastest repetition %.1fx)", r.best["chain/ours"] / lritrx::kHritSymbolRate);
  std::printf("\n");
  std::printf("chain soft symbols to files, one core, LRIT: ours %.0f sym/s, LRIT %.0f sym/s, ratio %.1fx\n", rate,
              lritrx::kLritSymbolRate, rate / lritrx::kLritSymbolRate);
}

// The program itself on the pass at `ebN0` as a symbol file: its rate (the
// best of three runs) and its peak resident memory.
void PrintProgramRun(int ebN0, const std::vector<std::string>& extra) {
  const auto& stream = bench::ChainPass(ebN0).stream;
  const bench::ProgramRun run = bench::BestReceiveRun(LRITRX_PROGRAM, stream, extra);
  if (!run.started || run.exitCode != 0) {
    std::printf("lritrx receive: could not be run (%s)\n", LRITRX_PROGRAM);
    return;
  }
  const double rate = static_cast<double>(stream.size()) / run.seconds;
  std::printf("lritrx receive%s process, %d dB, %zu symbols (best of 3): %.0f sym/s, ratio %.1fx HRIT, "
              "%.1fx LRIT; peak resident memory %.1f MB\n",
              extra.empty() ? "" : (" " + extra.front()).c_str(), ebN0, stream.size(), rate,
              rate / lritrx::kHritSymbolRate, rate / lritrx::kLritSymbolRate, run.peakResidentMB);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::vector<Goal> goals;
  const bench::CodedStream* noisy = &bench::NoisyStream(3);
  const bench::CodedStream* clean = &bench::CleanStream();
  // The path Decode27 takes here, and the vector paths this CPU also has.
  const viterbi::DecodePath dispatched = viterbi().ActivePath();
  std::printf("Viterbi dispatch path: %s\n", viterbi::PathName(dispatched));
  std::vector<viterbi::DecodePath> forced;
  for (viterbi::DecodePath path : {viterbi::DecodePath::Avx512, viterbi::DecodePath::Avx2, viterbi::DecodePath::Neon})
    if (viterbi().UsePath(path) && path != dispatched) forced.push_back(path);
  const std::string dispatchedName = viterbi::PathName(dispatched);
  for (const auto& [tag, stream] : {std::pair{std::string("3dB"), noisy}, std::pair{std::string("clean"), clean}}) {
    const std::string line = tag == "3dB" ? "viterbi k7r2 3dB" : "viterbi k7r2 clean 0/255";
    WithMax(benchmark::RegisterBenchmark(("viterbi/" + tag + "/ours").c_str(), ViterbiOurs, stream)
        ->Unit(benchmark::kMillisecond));
    goals.push_back({line + " (Decode27Block, dispatch " + dispatchedName + ")", "viterbi/" + tag + "/ours",
                     "viterbi/" + tag + "/volk", "VOLK+traceback", "Mbit/s"});
    WithMax(benchmark::RegisterBenchmark(("viterbi/" + tag + "/ours-per-block").c_str(), ViterbiOursPerBlock, stream)
        ->Unit(benchmark::kMillisecond));
    goals.push_back({line + " (Decode27 a block a call, dispatch " + dispatchedName + ")",
                     "viterbi/" + tag + "/ours-per-block", "viterbi/" + tag + "/volk", "VOLK+traceback", "Mbit/s"});
    for (viterbi::DecodePath path : forced) {
      const std::string name = "viterbi/" + tag + "/ours-" + viterbi::PathName(path);
      WithMax(benchmark::RegisterBenchmark(name.c_str(), ViterbiPath, stream, path)->Unit(benchmark::kMillisecond));
      goals.push_back({line + " (path forced to " + viterbi::PathName(path) + ")", name, "viterbi/" + tag + "/volk",
                       "VOLK+traceback", "Mbit/s"});
    }
#ifdef HAVE_VOLK
    WithMax(benchmark::RegisterBenchmark(("viterbi/" + tag + "/volk").c_str(), ViterbiVolk, stream)
        ->Unit(benchmark::kMillisecond));
#endif
  }

  for (int errors : {0, 16}) {
    const std::string tag = errors == 0 ? "clean" : "16err";
    WithMax(benchmark::RegisterBenchmark(("rs/" + tag + "/ours").c_str(), RsOurs, errors));
#ifdef HAVE_LIBFEC
    WithMax(benchmark::RegisterBenchmark(("rs/" + tag + "/libfec").c_str(), RsLibfec, errors));
#endif
    goals.push_back({errors == 0 ? "reed-solomon clean blocks" : "reed-solomon 16 errors per codeword",
                     "rs/" + tag + "/ours", "rs/" + tag + "/libfec", "libfec", "blocks/s"});
  }

#ifdef HAVE_LIBAEC
  const std::string content = RecordedImage(1).empty() ? "synthetic image" : "recorded GOES-16 image";
  for (int lines : {1, 8}) {
    const std::string tag = std::to_string(lines) + "line";
    WithMax(benchmark::RegisterBenchmark(("rice/" + tag + "/ours").c_str(), RiceOurs, lines));
    WithMax(benchmark::RegisterBenchmark(("rice/" + tag + "/libaec").c_str(), RiceLibaec, lines));
    goals.push_back({"rice 8-bit 2712 columns, " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                         " per packet, " + content,
                     "rice/" + tag + "/ours", "rice/" + tag + "/libaec", "libaec", "MB/s"});
  }
#endif

  // CPU time: the rate of one core, whatever else the machine runs.
  WithMax(benchmark::RegisterBenchmark("chain/ours", ChainInProcess)->Unit(benchmark::kMillisecond));

  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const Goal& g : goals) PrintGoal(reporter, g);
  PrintChain(reporter);
  // With the product stage (the default) and the receive chain alone.
  for (int ebN0 : {6, 2}) {
    PrintProgramRun(ebN0, {});
    PrintProgramRun(ebN0, {"--no-products"});
  }
  std::error_code ec;
  fs::remove_all(bench::ScratchFolder(), ec);
  return 0;
}
