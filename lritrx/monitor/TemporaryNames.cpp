#include "lritrx/monitor/TemporaryNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstring>

namespace lritrx {
namespace {
// Room for ".", ".", 16 hex digits and the suffix within the 255 bytes of a
// file name.
constexpr size_t kMaxStem = 255 - 2 - 16 - 5;
}  // namespace

std::string TemporaryNameFor(const std::string& finalName, uint64_t unique) {
  char tag[24];
  std::snprintf(tag, sizeof tag, ".%llx", static_cast<unsigned long long>(unique));
  return "." + finalName.substr(0, kMaxStem) + tag + kTemporarySuffix;
}

bool IsTemporaryName(const std::string& name) {
  const size_t suffix = std::strlen(kTemporarySuffix);
  if (name.size() < 1 + 2 + suffix || name[0] != '.') return false;
  if (name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0) return false;
  // The unique tag: '.' and hex digits before the suffix.
  size_t end = name.size() - suffix, at = end;
  while (at > 1 && std::isxdigit(static_cast<unsigned char>(name[at - 1]))) --at;
  return at < end && at > 1 && name[at - 1] == '.';
}

size_t RemoveLeftoverTemporaries(const std::string& folder) {
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return 0;
  }
  size_t removed = 0;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!IsTemporaryName(name)) continue;
    struct stat st{};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    if (unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

}  // namespace lritrx
