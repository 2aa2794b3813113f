#include "lritrx/products/ProductFile.h"

#include <filesystem>

#include "lritrx/monitor/AtomicFile.h"

namespace lritrx {

bool WriteProductFile(const std::string& path, const void* data, size_t size, bool sync,
                      std::string& error) {
  namespace fs = std::filesystem;
  fs::path target(path);
  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      error = "cannot create folder " + target.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  // The writer's setting is the program's; a stage that asks for less
  // (products --no-fsync) has set it so already.
  (void)sync;
  return WriteFileAtomically(path, data, size, error);
}

}  // namespace lritrx
