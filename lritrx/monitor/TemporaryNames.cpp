/*
 * Makes temporary file names and removes leftover files that bear one. The clearing works through
 * folder descriptors, goes down a tree to a set depth and passes over entries it cannot examine,
 * open or delete; the result counts what was removed. The test for a temporary name belongs to the
 * Sarnavel library, so names made here have to satisfy it for the clearing to find them.
 */
#include "lritrx/monitor/TemporaryNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "Sarnavel/Sarnavel.h"

namespace lritrx {
namespace {

// With 200 bytes kept, the longest result is 1 + 200 + 1 + 6 + 5 = 213 bytes, under the usual
// 255-byte limit for a file name.
constexpr size_t kNameBytesKept = 200;
constexpr size_t kTokenBytes = 6;
constexpr char kTokenAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint64_t kAlphabetSize = sizeof kTokenAlphabet - 1;
// Output trees are a few levels deep; a deeper one is not ours.
constexpr int kMaxDepth = 8;

// Clears `dirFd` (taken over and closed) and, while `depth` allows, the
// folders in it.
size_t Clear(int dirFd, int depth) {
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return 0;
  }
  size_t removed = 0;
  std::vector<std::string> below;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st{};
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth > 0) below.push_back(name);
      continue;
    }
    // A link with such a name is itself removed; its target is not touched.
    if (!IsTemporaryName(name) || (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))) continue;
    if (unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  for (const std::string& name : below) {
    int sub = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) removed += Clear(sub, depth - 1);
  }
  // This closes dirFd as well, which fdopendir took over, so it has to come after the calls that
  // use the descriptor.
  closedir(dir);
  return removed;
}

size_t ClearFolder(const std::string& folder, int depth) {
  int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return dirFd < 0 ? 0 : Clear(dirFd, depth);
}

}  // namespace

bool IsTemporaryName(const std::string& name) { return Sarnavel::IsTemporaryOutputName(name); }

std::string TemporaryNameFor(const std::string& finalName, uint64_t token) {
  std::string out(1, '.');
  out.append(finalName, 0, kNameBytesKept);
  out += '.';
  for (size_t i = 0; i < kTokenBytes; ++i) {
    // Base-62 digits, lowest first: token 63 gives BBAAAA, so "a.bin" becomes
    // ".a.bin.BBAAAA.part".
    out += kTokenAlphabet[token % kAlphabetSize];
    token /= kAlphabetSize;
  }
  return out + ".part";
}

size_t RemoveLeftoverTemporaries(const std::string& folder) { return ClearFolder(folder, 0); }

size_t RemoveLeftoverTemporariesBelow(const std::string& root) { return ClearFolder(root, kMaxDepth); }

}  // namespace lritrx
