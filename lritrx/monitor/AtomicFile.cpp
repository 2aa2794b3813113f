#include "lritrx/monitor/AtomicFile.h"

#include <atomic>

#include "Sarnavel/Sarnavel.h"

namespace lritrx {
namespace {
std::atomic<bool> syncFiles{true};
}  // namespace

void SetFileSync(bool sync) { syncFiles = sync; }
bool FileSync() { return syncFiles; }

bool WriteFileAtomically(const std::string& path, const void* data, size_t size,
                         std::string& error) {
  // The processor's writer, so that the program's own files and the
  // received ones share one way to the disk and one form of temporary name.
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string reason;
  if (name.empty() || name == "." || name == "..") reason = "Is a directory";
  else if (Sarnavel::WriteOutputFileAtomically(folder, name, data, size, syncFiles, &reason))
    return true;
  error = "cannot write " + path + ": " + reason;
  return false;
}

}  // namespace lritrx
