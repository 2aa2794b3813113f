#include "Sarnavel/platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <system_error>

#include "Sarnavel/Sarnavel.h"

namespace {

constexpr char kTemporarySuffix[] = ".part";
constexpr size_t kSuffixBytes = sizeof kTemporarySuffix - 1;
constexpr size_t kTokenBytes = 6;
// A final name may be as long as the file system allows; the temporary one
// adds 13 bytes, so only a prefix of the name goes into it.
constexpr size_t kNameBytesKept = 200;
constexpr char kTokenAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint64_t kAlphabetSize = sizeof kTokenAlphabet - 1;
// Names taken by others (a file or a link planted there) are passed over;
// after this many the folder is not one to write in.
constexpr int kAttempts = 64;

bool IsTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Unpredictable enough that a name planted in advance is unlikely to be
// hit; a hit only costs another attempt.
uint64_t RandomToken() {
  static std::atomic<uint64_t> state{[] {
    std::random_device rd;
    return (uint64_t{rd()} << 32) ^ rd();
  }()};
  uint64_t x = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string SystemMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

bool WriteAll(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {  // no progress and no error: treat as a full device
      errno = ENOSPC;
      return false;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

int Fsync(int fd) {
  int r;
  do r = ::fsync(fd);
  while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

namespace platform {

uint64_t (*temporaryToken)() = RandomToken;

std::string TemporaryNameFor(const std::string& name, uint64_t token) {
  std::string out = ".";
  out.append(name, 0, kNameBytesKept);
  out += '.';
  for (size_t i = 0; i < kTokenBytes; ++i) {
    out += kTokenAlphabet[token % kAlphabetSize];
    token /= kAlphabetSize;
  }
  out += kTemporarySuffix;
  return out;
}

bool WriteFileAtomically(const std::string& folder, const std::string& name, const uint8_t* data,
                         size_t length, bool sync, std::string& error) {
  // The folder is held open, so that the temporary file, its rename and the
  // folder's flush all happen in the one folder even if its path changes.
  const std::string dirPath = folder.empty() ? "." : folder;
  int dir = ::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    error = SystemMessage(errno);
    return false;
  }
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kAttempts && fd < 0; ++attempt) {
    temporary = TemporaryNameFor(name, temporaryToken());
    do fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = SystemMessage(errno);
    ::close(dir);
    return false;
  }
  bool ok = WriteAll(fd, data, length) && (!sync || Fsync(fd) == 0);
  int failure = ok ? 0 : errno;
  // close() reports write-back errors of some file systems (NFS): checked
  // even after a good write. It is not retried on EINTR: the descriptor is
  // gone either way.
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = errno;
  }
  if (ok && ::renameat(dir, temporary.c_str(), dir, name.c_str()) != 0) {
    ok = false;
    failure = errno;
  }
  if (!ok) {
    ::unlinkat(dir, temporary.c_str(), 0);
    error = SystemMessage(failure);
  } else if (sync) {
    // The rename itself reaches the disk with the folder.
    Fsync(dir);
  }
  ::close(dir);
  return ok;
}

}  // namespace platform

namespace Sarnavel {

bool IsTemporaryOutputName(const std::string& fileName) {
  // "." + at least one name byte + "." + token + ".part"
  const size_t fixed = 1 + 1 + kTokenBytes + kSuffixBytes;
  if (fileName.size() < fixed + 1 || fileName[0] != '.') return false;
  if (fileName.compare(fileName.size() - kSuffixBytes, kSuffixBytes, kTemporarySuffix) != 0) return false;
  size_t tokenAt = fileName.size() - kSuffixBytes - kTokenBytes;
  if (fileName[tokenAt - 1] != '.') return false;
  for (size_t i = tokenAt; i < tokenAt + kTokenBytes; ++i)
    if (!IsTokenChar(fileName[i])) return false;
  return true;
}

bool WriteOutputFileAtomically(const std::string& folder, const std::string& name, const void* data,
                               size_t length, bool sync, std::string* error) {
  std::string message;
  bool ok = platform::WriteFileAtomically(folder, name, static_cast<const uint8_t*>(data), length,
                                          sync, message);
  if (error) *error = message;
  return ok;
}

}  // namespace Sarnavel
