#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lritrx {

// Writes an 8-bit grey picture, row by row; false (with `error`) on failure.
bool WriteGreyPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& pixels, std::string& error);

}  // namespace lritrx
