// Picture encoding as the product stage does it: the recorded GOES-16
// segment (5424 x 339, 8-bit grey; skipped without the shared data), the
// same as 10-bit samples in 16, painted with the bundled colour table, and
// the simulated pass's 1000 x 1000 disk. Each case reports the PNG's size
// over the raw samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lritrx/products/ColourTable.h"
#include "lritrx/products/PictureEncoding.h"
#include "simulator/EarthDisk.h"

namespace {

// One byte per pixel gives 1,838,736 bytes, the exact tail length taken from the recorded file.
constexpr int kSegmentWidth = 5424, kSegmentHeight = 339;

// The segment's pixels: its data field, the file's last bytes.
const std::vector<uint8_t>& RecordedSegment() {
  // The function-local static reads the file once, on the first call; later cases share the same
  // pixels. An empty vector stands for missing data, and the callers must check for it before
  // encoding.
  static const std::vector<uint8_t> pixels = [] {
    const char* env = std::getenv("LRIT_TEST_DATA");
    const std::filesystem::path folder = (env && *env) ? env : LRIT_TEST_DATA_DEFAULT;
    std::ifstream in(folder / "goes16-hrit-lrit" /
                         "OR_ABI-L2-CMIPF-M3C02_G16_s20190601900310_e20190601911077_c20190601911151.lritseg000",
                     std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t bytes = size_t(kSegmentWidth) * kSegmentHeight;
    // Keeps the subtraction below from pointing before the file's start. A file that failed to
    // open reads as empty and ends here too.
    if (file.size() < bytes) return std::vector<uint8_t>{};
    return std::vector<uint8_t>(file.end() - std::ptrdiff_t(bytes), file.end());
  }();
  return pixels;
}

void Encode(benchmark::State& state, const lritrx::PictureBuffer& p, size_t rawBytes) {
  std::vector<uint8_t> out;
  std::string error;
  for (auto _ : state) {
    // SkipWithError does not leave the loop by itself, so the return has to follow it.
    if (!lritrx::EncodePng(p, out, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rawBytes));
  // The buffer holds the last iteration's PNG; 0.4 means it takes 40% of the raw size.
  state.counters["png_over_raw"] = double(out.size()) / double(rawBytes);
}

void BM_RecordedSegmentGrey(benchmark::State& state) {
  const auto& px = RecordedSegment();
  if (px.empty()) return state.SkipWithError("recorded segment not found (LRIT_TEST_DATA)");
  Encode(state, {kSegmentWidth, kSegmentHeight, 1, 8, 8, px.data()}, px.size());
}

void BM_RecordedSegmentDeep(benchmark::State& state) {
  const auto& px = RecordedSegment();
  if (px.empty()) return state.SkipWithError("recorded segment not found (LRIT_TEST_DATA)");
  std::vector<uint8_t> deep(2 * px.size());
  for (size_t i = 0; i < px.size(); ++i) {
    // Copying the top two bits into the new low ones stretches 8 bits over the full 10-bit range:
    // 0 stays 0, 200 becomes 803 and 255 becomes 1023. A plain shift would stop at 1020.
    const unsigned v = unsigned(px[i]) << 2 | (px[i] >> 6);
    // High byte first: 803 is stored as 0x03, 0x23.
    deep[2 * i] = uint8_t(v >> 8);
    deep[2 * i + 1] = uint8_t(v);
  }
  // The raw size counts two bytes per pixel, so its ratio and byte rate are not on the grey case's
  // scale.
  Encode(state, {kSegmentWidth, kSegmentHeight, 1, 16, 10, deep.data()}, deep.size());
}

void BM_RecordedSegmentColour(benchmark::State& state) {
  const auto& px = RecordedSegment();
  if (px.empty()) return state.SkipWithError("recorded segment not found (LRIT_TEST_DATA)");
  std::string error;
  auto table = lritrx::ColourTable::Load(lritrx::FindColourTable(""), error);
  if (!table) return state.SkipWithError(error.c_str());
  // Painted before the timed loop, so only the PNG encoding is measured.
  const std::vector<uint8_t> rgb = table->Paint(px);
  Encode(state, {kSegmentWidth, kSegmentHeight, 3, 8, 8, rgb.data()}, rgb.size());
}

void BM_SimulatedDisk(benchmark::State& state) {
  const std::vector<uint8_t> px = sim::EarthDiskImage(1000, 1000, 1);
  Encode(state, {1000, 1000, 1, 8, 8, px.data()}, px.size());
}

BENCHMARK(BM_RecordedSegmentGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedSegmentDeep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordedSegmentColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatedDisk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
