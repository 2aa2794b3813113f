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
// The same form as the processor's own temporaries, so that one rule
// clears both: "." + name (its first 200 bytes) + "." + six letters or
// digits + ".part".
constexpr size_t kNameBytesKept = 200;
constexpr size_t kTokenBytes = 6;
constexpr char kTokenAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint64_t kAlphabetSize = sizeof kTokenAlphabet - 1;
}  // namespace

std::string TemporaryNameFor(const std::string& finalName, uint64_t unique) {
  std::string out = "." + finalName.substr(0, kNameBytesKept) + ".";
  for (size_t i = 0; i < kTokenBytes; ++i) {
    out += kTokenAlphabet[unique % kAlphabetSize];
    unique /= kAlphabetSize;
  }
  return out + kTemporarySuffix;
}

bool IsTemporaryName(const std::string& name) {
  const size_t suffix = std::strlen(kTemporarySuffix);
  if (name.size() < 1 + 1 + 1 + kTokenBytes + suffix || name[0] != '.') return false;
  if (name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0) return false;
  size_t token = name.size() - suffix - kTokenBytes;
  if (name[token - 1] != '.') return false;
  for (size_t i = token; i < token + kTokenBytes; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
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
