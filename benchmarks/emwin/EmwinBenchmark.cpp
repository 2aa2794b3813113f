// The EMWIN layer's cost per byte of stream: the ring append alone, the
// append with packet search and reassembly (bulletins gathered but their
// folder missing, so no disk write), and the whole path writing files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Sarnavel/receiver/GoesProcessor.h"
#include "simulator/EmwinBuilder.h"

namespace {

// 40 bulletins of 1 to 40 parts: about 910 kB of stream.
const sim::Bytes& Stream() {
  // Built on the first call and shared by the benchmarks. The texts run from 1024 to 40960 bytes,
  // 839680 in all before packet framing.
  static const sim::Bytes stream = [] {
    sim::Bytes s;
    for (int i = 0; i < 40; ++i) {
      // Exactly fits the 12 characters of a name such as BULLET07.TXT and its terminating null.
      char name[13];
      std::snprintf(name, sizeof name, "BULLET%02d.TXT", i);
      sim::Bytes b = sim::EmwinBulletin(name, sim::EmwinText(1024 * (i + 1), static_cast<uint32_t>(i)));
      s.insert(s.end(), b.begin(), b.end());
    }
    return s;
  }();
  return stream;
}

struct Processor {
  explicit Processor(const std::string& emwinFolder) {
    proc = std::make_unique<CGoesProcessor>();
    proc->settings.console = std::fopen("/dev/null", "w");
    proc->settings.emwinFolder = emwinFolder;
    // The console and folder are set before this call, and the destructor closes the console only
    // after UnInitializeProcessor.
    proc->InitializeProcessor(false, false, 1000);
  }
  ~Processor() {
    proc->UnInitializeProcessor();
    std::fclose(proc->settings.console);
  }
  std::unique_ptr<CGoesProcessor> proc;
};

void Feed(benchmark::State& state, const std::string& folder, bool search) {
  // One processor serves all iterations, so its state carries over from one pass of the stream to
  // the next; setup and teardown stay untimed.
  Processor p(folder);
  const sim::Bytes& stream = Stream();
  for (auto _ : state) {
    // Feeds whole pieces only; a shorter remainder at the end of the stream is left out, and the
    // byte count below rounds down to match.
    for (size_t at = 0; at + sim::kEmwinPieceBytes <= stream.size(); at += sim::kEmwinPieceBytes) {
      p.proc->AppendEmwinBytes(stream.data() + at, static_cast<int>(sim::kEmwinPieceBytes));
      if (search) p.proc->ProcessEMWINfile();
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(stream.size() / sim::kEmwinPieceBytes * sim::kEmwinPieceBytes));
}

void BM_EmwinAppendOnly(benchmark::State& state) { Feed(state, "/nonexistent/", false); }
void BM_EmwinSearchAndGather(benchmark::State& state) { Feed(state, "/nonexistent/", true); }
void BM_EmwinWithFileWrites(benchmark::State& state) {
  auto folder = std::filesystem::temp_directory_path() / "emwin-benchmark";
  std::filesystem::create_directories(folder);
  Feed(state, folder.string() + "/", true);
  // Feed has already destroyed its processor by now, so the folder is removed after shutdown and
  // outside the timing.
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_EmwinAppendOnly);
BENCHMARK(BM_EmwinSearchAndGather);
BENCHMARK(BM_EmwinWithFileWrites);

}  // namespace

BENCHMARK_MAIN();
