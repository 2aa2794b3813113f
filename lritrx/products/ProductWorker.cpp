/*
 * Passes arrivals from the calling thread to one consumer thread through a queue guarded by
 * `mutex_`. FileArrived does at once what depends on the folder's present state, removing or
 * opening the file, and Handle later reports the result to the stage. `work_` wakes the consumer,
 * `room_` a producer held back by a full queue. Finish joins the thread before it finishes the
 * stage.
 */
#include "lritrx/products/ProductWorker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "lritrx/FileBytes.h"
#include "lritrx/QuietThread.h"

namespace lritrx {

ProductWorker::ProductWorker(ProductStage& stage) : stage_(stage) {
  // Where no thread can be had, the stage runs on the caller's.
  thread_ = StartWithoutStopSignals("lritrx-products", [this] { Run(); });
}

ProductWorker::~ProductWorker() { Drain(); }

void ProductWorker::FileArrived(const std::string& path) {
  Arrival a{path, -1};
  if (stage_.IsUnwantedBulletin(path)) {
    a.removed = true;
    std::error_code ec;
    std::filesystem::remove(path, ec);
  } else {
    do a.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    while (a.fd < 0 && errno == EINTR);
  }
  if (!thread_.joinable()) {
    Handle(a);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  room_.wait(lock, [&] { return queue_.size() < kQueued; });
  queue_.push_back(std::move(a));
  lock.unlock();
  work_.notify_one();
}

void ProductWorker::Finish() {
  Drain();
  stage_.Finish();
}

void ProductWorker::Drain() {
  // The destructor drains again after Finish; the thread is no longer joinable then, so the second
  // call does nothing.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_one();
  thread_.join();
}

void ProductWorker::Run() {
  for (;;) {
    Arrival a;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return ending_ || !queue_.empty(); });
      // Only an empty queue ends the thread, so arrivals queued before `ending_` was set are still
      // handled.
      if (queue_.empty()) return;
      a = std::move(queue_.front());
      queue_.pop_front();
    }
    room_.notify_one();
    Handle(a);
  }
}

void ProductWorker::Handle(const Arrival& a) {
  if (a.removed) {
    stage_.FilteredOut();
    return;
  }
  if (a.fd < 0) {
    stage_.FileArrived(a.path);
    return;
  }
  auto bytes = ReadOpenFileBytes(a.fd, a.path);
  close(a.fd);
  stage_.FileArrived(a.path, bytes);
}

}  // namespace lritrx
