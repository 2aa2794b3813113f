#pragma once
// 8-bit images of 2712 columns for the benchmark: the recorded GOES-16
// segment (every other column of its 5424) when the shared data is there,
// otherwise a synthetic image of smooth gradients with sensor noise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

constexpr int kBenchColumns = 2712;

inline std::vector<uint32_t> RecordedImage(int lines) {
  const char* env = std::getenv("LRIT_TEST_DATA");
  const std::filesystem::path folder = (env && *env) ? env : LRIT_TEST_DATA_DEFAULT;
  const auto path =
      folder / "goes16-hrit-lrit" /
      "OR_ABI-L2-CMIPF-M3C02_G16_s20190601900310_e20190601911077_c20190601911151.lritseg000";
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  constexpr size_t kWidth = 5424, kHeight = 339;
  if (file.size() < kWidth * kHeight) return {};
  const uint8_t* pixels = file.data() + file.size() - kWidth * kHeight;
  std::vector<uint32_t> image;
  // Lines from the middle of the segment, where the disk fills the line.
  for (int y = 0; y < lines; ++y) {
    const uint8_t* row =
        pixels + (kHeight / 2 - static_cast<size_t>(lines) / 2 + static_cast<size_t>(y)) * kWidth;
    for (int x = 0; x < kBenchColumns; ++x) image.push_back(row[2 * x]);
  }
  return image;
}

inline std::vector<uint32_t> SyntheticImage(int lines) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 2.0);
  std::vector<uint32_t> image;
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < kBenchColumns; ++x) {
      const double v = 128 + 90 * std::sin(x / 300.0 + y / 50.0) + noise(rng);
      image.push_back(static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)));
    }
  }
  return image;
}
