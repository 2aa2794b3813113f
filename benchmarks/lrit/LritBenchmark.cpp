// Packet CRC (the receiver's table against the simulator's bit-by-bit
// reference) and the packet and file layers on a random three-channel
// downlink.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "ModelStream.h"
#include "Sarnavel/receiver/GoesProcessor.h"
#include "simulator/Packetiser.h"

namespace {

std::vector<uint8_t> RandomPacketData(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

void BM_PacketCrcTable(benchmark::State& state) {
  auto data = RandomPacketData(8190);
  for (auto _ : state) benchmark::DoNotOptimize(CGoesProcessor::CRC(data.data(), int(data.size())));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_PacketCrcTable);

void BM_PacketCrcBitwise(benchmark::State& state) {
  auto data = RandomPacketData(8190);
  for (auto _ : state) benchmark::DoNotOptimize(sim::PacketCrc(data.data(), data.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_PacketCrcBitwise);

// Frames to files, without the disk: the LRIT folder does not exist, so
// every file is checked and named but its write fails at once.
void BM_FramesToFiles(benchmark::State& state) {
  ModelStream s = BuildModelStream(7, 8, 300000);
  std::vector<sim::TransferFrame> frames;
  for (const auto& f : s.frames)
    if ((f[1] & 0x3F) != sim::kFillVcid) frames.push_back(f);
  std::FILE* null = std::fopen("/dev/null", "w");
  Sarnavel::Settings settings;
  settings.console = null;
  settings.lritFolder = "/nonexistent-lrit-benchmark-folder/";
  auto p = std::make_unique<CGoesProcessor>(settings);
  if (!p->InitializeProcessor(false, false, 1000)) {
    state.SkipWithError("no memory for the processor");
    return;
  }
  for (auto _ : state) {
    for (const auto& f : frames) {
      std::memcpy(p->rsDataFrame, f.data(), f.size());
      p->currentVcid = f[1] & 0x3F;
      p->vcduCounter = (uint32_t(f[2]) << 16) | (uint32_t(f[3]) << 8) | f[4];
      p->ExtractPackets();
    }
    // The next pass starts every channel afresh.
    for (auto& vc : p->vcState) vc.channelCounter = 0;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames.size()) * sim::kFrameBytes);
  state.counters["frames"] = benchmark::Counter(double(frames.size()), benchmark::Counter::kIsIterationInvariantRate);
  p->UnInitializeProcessor();
  std::fclose(null);
}
BENCHMARK(BM_FramesToFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
