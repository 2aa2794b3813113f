#include "simulator/EarthDisk.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// Value noise on an integer lattice, smoothly interpolated.
class ValueNoise {
 public:
  explicit ValueNoise(uint32_t seed) : seed_(seed) {}

  double At(double x, double y) const {
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = Smooth(x - x0), fy = Smooth(y - y0);
    double top = Lerp(Lattice(x0, y0), Lattice(x0 + 1, y0), fx);
    double bottom = Lerp(Lattice(x0, y0 + 1), Lattice(x0 + 1, y0 + 1), fx);
    return Lerp(top, bottom, fy);
  }

  // Octaves of noise, each twice as fine and half as strong: 0..1.
  double Fractal(double x, double y, int octaves) const {
    double sum = 0, weight = 1, total = 0;
    for (int i = 0; i < octaves; ++i) {
      sum += weight * At(x, y);
      total += weight;
      x *= 2;
      y *= 2;
      weight *= 0.5;
    }
    return sum / total;
  }

 private:
  static double Smooth(double t) { return t * t * (3 - 2 * t); }
  static double Lerp(double a, double b, double t) { return a + (b - a) * t; }
  double Lattice(int x, int y) const {
    uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed_ * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFFFF) / double(0xFFFFFF);
  }

  uint32_t seed_;
};

}  // namespace

std::vector<uint8_t> EarthDiskImage(int columns, int lines, uint32_t seed) {
  std::vector<uint8_t> image(size_t(columns) * size_t(lines), 0);
  ValueNoise land(seed), cloud(seed + 7919);
  double cx = columns / 2.0, cy = lines / 2.0;
  double radius = 0.47 * std::min(columns, lines);
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < columns; ++x) {
      double dx = (x + 0.5 - cx) / radius, dy = (y + 0.5 - cy) / radius;
      double r2 = dx * dx + dy * dy;
      if (r2 >= 1) continue;
      // Coordinates on the sphere, so that features crowd towards the limb.
      double z = std::sqrt(1 - r2);
      double lon = std::atan2(dx, z), lat = std::asin(std::clamp(dy, -1.0, 1.0));
      double u = lon * 3.0, v = lat * 3.0;
      double ground = land.Fractal(u + 11.3, v + 4.1, 5) > 0.55 ? 95 : 45;
      // Cloud bands follow the latitudes: thick near the equator and the
      // storm tracks, thin over the subtropics.
      double band = 0.55 + 0.35 * std::cos(lat * 6.0);
      double c = cloud.Fractal(u * 2.0 + 3.7, v * 3.0 + 1.9, 6);
      double cover = std::clamp((c - (0.85 - band * 0.5)) * 3.0, 0.0, 1.0);
      double level = ground * (1 - cover) + (150 + 100 * c) * cover;
      double limb = 0.35 + 0.65 * std::pow(z, 0.4);
      image[size_t(y) * columns + x] = uint8_t(std::clamp(level * limb, 1.0, 255.0));
    }
  }
  return image;
}

}  // namespace sim
