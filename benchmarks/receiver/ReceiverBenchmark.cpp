// Frames per second through the public ProcessBuffer in 8 KiB blocks, for a
// clean stream and for one with 16 symbol errors in every codeword (the most
// the code corrects), against the downlinks' real-time frame rates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "Sarnavel/Sarnavel.h"
#include "simulator/CaduBuilder.h"
#include "simulator/TransferFrame.h"

namespace {

constexpr double kLritFramesPerSecond = 18.0;
constexpr double kHritFramesPerSecond = 57.0;
// Every ProcessBuffer call passes a full block, so the stream's length must be a multiple of this:
// 256 CADUs of 1024 bytes make 32 blocks.
constexpr size_t kBlockBytes = 8192;
constexpr int kFrames = 256;

std::vector<uint8_t> Stream(int symbolErrors) {
  std::vector<sim::TransferFrame> frames;
  // A fixed seed for each error count gives the same stream on every run.
  std::mt19937 rng(static_cast<unsigned>(symbolErrors + 1));
  for (int i = 0; i < kFrames; ++i) {
    auto frame = sim::MakeTransferFrame(sim::VcduHeader{1, 0, 5, static_cast<uint32_t>(i + 1)},
                                        sim::kNoPacketStarts);
    // Random bytes from 8 on leave the header bytes as MakeTransferFrame set them.
    for (int b = 8; b < sim::kFrameBytes; ++b) frame[b] = static_cast<uint8_t>(rng());
    frames.push_back(frame);
  }
  std::vector<uint8_t> stream = sim::BuildCaduStream(frames);
  // The errors go in after the CADUs are built, so the parity still belongs to the undamaged data.
  // A count of zero skips the loop.
  for (int f = 0; f < kFrames && symbolErrors > 0; ++f)
    for (int cw = 0; cw < 4; ++cw) sim::CorruptCodeword(stream, f * sim::kCaduBytes, cw, symbolErrors, rng);
  return stream;
}

void ProcessBufferFrames(benchmark::State& state) {
  std::vector<uint8_t> stream = Stream(static_cast<int>(state.range(0)));
  std::FILE* sink = std::fopen("/dev/null", "w");
  Sarnavel::Settings settings;
  settings.console = sink;
  settings.logPath = "/dev/null";
  {
    // One receiver serves all iterations, which keeps its construction out of the timing. The
    // inner scope destroys it before its console stream is closed.
    Sarnavel::Sarnavel receiver(false, false, 1000, settings);
    for (auto _ : state) {
      for (size_t at = 0; at < stream.size(); at += kBlockBytes)
        receiver.ProcessBuffer(stream.data() + at, static_cast<int>(kBlockBytes));
    }
  }
  std::fclose(sink);
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.SetItemsProcessed(static_cast<int64_t>(frames));
  state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  // A rate divided by the downlink's own: 1800 frames/s shows as 100 here.
  state.counters["x_LRIT"] = benchmark::Counter(frames / kLritFramesPerSecond, benchmark::Counter::kIsRate);
  state.counters["x_HRIT"] = benchmark::Counter(frames / kHritFramesPerSecond, benchmark::Counter::kIsRate);
}

BENCHMARK(ProcessBufferFrames)->ArgName("symbol_errors")->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
