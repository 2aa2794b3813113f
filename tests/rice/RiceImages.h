#pragma once
// Test images: whole scan lines of samples of a given width in bits.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

enum class Content { Smooth, Noisy, Constant, Extremes };

inline std::vector<uint32_t> MakeImage(Content content, int bits, int width, int lines,
                                       uint32_t seed) {
  std::mt19937 rng(seed);
  const uint32_t max = 0xFFFFFFFFu >> (32 - bits);
  std::vector<uint32_t> image(static_cast<size_t>(width) * lines);
  std::uniform_int_distribution<uint32_t> any(0, max);
  int64_t level = any(rng);
  for (size_t i = 0; i < image.size(); ++i) {
    switch (content) {
      case Content::Smooth: {  // a random walk with small steps, held in range
        const int64_t step = std::uniform_int_distribution<int>(-3, 3)(rng);
        level = std::clamp<int64_t>(level + step, 0, max);
        image[i] = static_cast<uint32_t>(level);
        break;
      }
      case Content::Noisy:
        image[i] = any(rng);
        break;
      case Content::Constant:
        image[i] = static_cast<uint32_t>(level);
        break;
      case Content::Extremes:  // jumps between the ends of the range
        image[i] = (rng() & 1) ? max : (rng() & 1) ? 0 : max / 2;
        break;
    }
  }
  return image;
}
