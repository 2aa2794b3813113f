#pragma once
// A file of the program's own that is written as it is made (demodulated
// symbols, simulated samples) and appears whole or not at all: written
// under a temporary name in its folder (created exclusively, never through
// a link), synced, then renamed. Whole buffers go through the library's
// Sarnavel::WriteOutputFileAtomically instead.
#include <cstddef>
#include <string>

namespace lritrx {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // removes the temporary unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open(const std::string& path, std::string& error);
  bool Write(const void* data, size_t size, std::string& error);
  // Syncs (unless `sync` is off) and gives the file its name.
  bool Commit(bool sync, std::string& error);

 private:
  std::string path_, temp_;
  int fd_ = -1;
};

}  // namespace lritrx
