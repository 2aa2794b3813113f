#include "lritrx/products/ProductFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace lritrx {
namespace {

std::string Reason(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

bool WriteProductFile(const std::string& path, const void* data, size_t size, bool sync,
                      std::string& error) {
  namespace fs = std::filesystem;
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      error = "cannot create folder " + target.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  // Hidden, and unique within the process and among processes.
  static std::atomic<unsigned> counter{0};
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".tmp" +
                                               std::to_string(getpid()) + "_" +
                                               std::to_string(counter++)))
                         .string();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = Reason("create", temp);
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Reason("write", temp);
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  if (ok && sync && ::fsync(fd) != 0) {
    error = Reason("sync", temp);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    error = Reason("close", temp);
    ok = false;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = Reason("rename to", path);
    ok = false;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace lritrx
