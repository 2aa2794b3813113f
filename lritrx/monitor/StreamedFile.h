#pragma once
// A file of the program's own that is written as it is made (demodulated
// symbols, simulated samples): the same guarantees as WriteFileAtomically
// (a temporary name of the usual form in the destination folder, created
// with O_CREAT | O_EXCL | O_NOFOLLOW, flushed unless file sync is off,
// renamed onto the final name), for data that does not fit in memory.
#include <cstddef>
#include <string>

namespace lritrx {

class StreamedFile {
 public:
  StreamedFile() = default;
  ~StreamedFile();  // removes the temporary unless committed
  StreamedFile(const StreamedFile&) = delete;
  StreamedFile& operator=(const StreamedFile&) = delete;

  // False with `error` as "cannot write PATH: <the system's reason>".
  bool Open(const std::string& path, std::string& error);
  bool Write(const void* data, size_t size, std::string& error);
  // Flushes (see SetFileSync) and gives the file its name.
  bool Commit(std::string& error);

 private:
  std::string path_, temp_;
  int fd_ = -1;
};

}  // namespace lritrx
