#pragma once
// A synthetic full-disk picture of the Earth as a geostationary imager sees
// it: black space, a limb-darkened disk of ocean and land, and bands of
// cloud texture. 8-bit grey levels, row by row. The texture is fractal
// noise, so the picture compresses like real imagery rather than like a test
// pattern.
#include <cstdint>
#include <vector>

namespace sim {

std::vector<uint8_t> EarthDiskImage(int columns, int lines, uint32_t seed = 1);

}  // namespace sim
