#pragma once
// The settings of the product stage, shared by `receive` and `products`,
// and the command-line options that set them.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "lritrx/CommandLine.h"

namespace lritrx {

struct ProductOptions {
  std::string outDir;
  double imageTimeoutSeconds = 300;  // of stream time (time stamp records)
  size_t imagesInProgress = 4;
  int minSegments = 1;
  std::string imageFormat = "png";  // png or jpg
  int jpegQuality = 90;
  bool falseColour = false;
  std::string colourTable;  // empty: the bundled table
  std::vector<std::string> emwinFilters;
  bool keepZip = false;
  uint64_t zipLimitBytes = 64ull << 20;
  bool sync = true;
};

// The options of the stage; with `switchable`, also --no-products.
std::vector<OptionRow> ProductOptionRows(bool switchable);

// Reads the options above from `cl` (UsageError when unusable).
ProductOptions ProductOptionsFrom(const CommandLine& cl, const std::string& outDir);

}  // namespace lritrx
