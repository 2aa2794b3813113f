#pragma once
#include <string>
#include <vector>

namespace lritrx {

struct RenderOutcome {
  std::vector<std::string> written;  // PNG paths
  std::vector<std::string> problems;  // files that could not be read or written
  std::vector<std::string> skipped;   // files that are no picture
};

// Renders the image files among `paths` into `outDir` (created if needed).
RenderOutcome RenderFiles(const std::vector<std::string>& paths, const std::string& outDir);

}  // namespace lritrx
