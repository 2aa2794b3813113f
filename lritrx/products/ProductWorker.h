#pragma once
// The product stage of `receive` on a thread of its own, so that encoding a
// picture never holds up reception. The files the receiver writes are handed
// over in the order written and the stage sees exactly what it would see on
// the reception thread: each file is opened as it is told, so that a later
// file of the same name (or a bulletin the stage removes) cannot stand in
// for it. Bulletins the filter leaves out are removed as they are told, on
// the receiver's thread, so that the removal cannot meet a later file of the
// same name being written. At most `kQueued` files wait; past that the receiver waits for
// room, which keeps open descriptors and memory bounded.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "lritrx/products/ProductStage.h"

namespace lritrx {

class ProductWorker {
 public:
  static constexpr size_t kQueued = 64;

  // Starts the thread; where none can be had, files are handled at once.
  explicit ProductWorker(ProductStage& stage);
  // Handles what is still queued and ends the thread (without the stage's
  // Finish).
  ~ProductWorker();
  ProductWorker(const ProductWorker&) = delete;
  ProductWorker& operator=(const ProductWorker&) = delete;

  // A file the receiver wrote.
  void FileArrived(const std::string& path);
  // The stream ended: every queued file is handled, the thread ends, then
  // the stage finishes (on the calling thread). The stage's counts are
  // final after this.
  void Finish();

 private:
  struct Arrival {
    std::string path;
    int fd = -1;  // -1: read by its path
    bool removed = false;  // an unwanted bulletin, removed when told
  };
  void Run();
  void Handle(const Arrival& a);
  void Drain();

  ProductStage& stage_;
  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Arrival> queue_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace lritrx
