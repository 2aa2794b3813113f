#include "lritrx/monitor/SignalPlots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lritrx/PngWriter.h"

namespace lritrx {
namespace {

constexpr int kConstellationSize = 256;
constexpr int kSpectrumWidth = 512, kSpectrumHeight = 256;
constexpr float kMinRangeDb = 20, kMaxRangeDb = 80;
constexpr uint8_t kAxis = 70, kGrid = 40, kFill = 90, kTrace = 255;

}  // namespace

bool WriteConstellationPng(const std::string& path, const std::vector<std::complex<float>>& symbols,
                           std::string& error) {
  const int n = kConstellationSize;
  std::vector<uint8_t> px(size_t(n) * n, 0);
  for (int i = 0; i < n; ++i) {
    px[size_t(n / 2) * n + i] = kAxis;
    px[size_t(i) * n + n / 2] = kAxis;
    // The places of the clean symbols, +/-1 on the I axis.
    for (int x : {n / 4, 3 * n / 4}) px[size_t(i) * n + x] = std::max<uint8_t>(px[size_t(i) * n + x], kGrid);
  }
  for (const auto& s : symbols) {
    if (!std::isfinite(s.real()) || !std::isfinite(s.imag())) continue;
    int x = int(std::lround((s.real() / 2 + 1) * (n / 2)));
    int y = int(std::lround((1 - s.imag() / 2) * (n / 2)));
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) {
        int xx = x + dx, yy = y + dy;
        if (xx < 0 || yy < 0 || xx >= n || yy >= n) continue;
        uint8_t& p = px[size_t(yy) * n + xx];
        p = uint8_t(std::min(255, std::max<int>(p, 120) + 45));
      }
  }
  return WriteGreyPng(path, n, n, px, error);
}

// The picture spans the whole sampled band, the tuned frequency in the middle.
bool WriteSpectrumPng(const std::string& path, const std::vector<float>& powerDb, std::string& error) {
  const int w = kSpectrumWidth, h = kSpectrumHeight;
  std::vector<uint8_t> px(size_t(w) * h, 0);
  for (int y = 0; y < h; y += h / 8)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = kGrid;
  for (int y = 0; y < h; ++y) px[size_t(y) * w + w / 2] = kAxis;  // the tuned frequency
  if (!powerDb.empty()) {
    // From a little above the peak to well below the noise floor (the
    // weakest tenth of the bins), at least kMinRangeDb.
    std::vector<float> sorted = powerDb;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 10), sorted.end());
    const float floor = sorted[sorted.size() / 10];
    const float top = *std::max_element(powerDb.begin(), powerDb.end()) + 2;
    const float range = std::clamp(top - floor + 8, kMinRangeDb, kMaxRangeDb);
    for (int x = 0; x < w; ++x) {
      // The bins that fall into this column, at their strongest.
      size_t from = size_t(x) * powerDb.size() / w, to = std::max(from + 1, size_t(x + 1) * powerDb.size() / w);
      float db = *std::max_element(powerDb.begin() + long(from), powerDb.begin() + long(to));
      float below = std::clamp(top - db, 0.0f, range);
      int y = std::min(h - 1, int(below / range * float(h - 1)));
      for (int yy = y + 1; yy < h; ++yy) px[size_t(yy) * w + x] = std::max(px[size_t(yy) * w + x], kFill);
      px[size_t(y) * w + x] = kTrace;
    }
  }
  return WriteGreyPng(path, w, h, px, error);
}

}  // namespace lritrx
