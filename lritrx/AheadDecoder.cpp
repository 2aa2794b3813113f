#include "lritrx/AheadDecoder.h"

#include "Ombrith/Ombrith.h"
#include "lritrx/QuietThread.h"

namespace lritrx {

AheadDecoder::AheadDecoder() : decoder_(std::make_unique<Ombrith::Ombrith>()) {
  thread_ = StartWithoutStopSignals("lritrx-viterbi", [this] { Work(); });
}

AheadDecoder::~AheadDecoder() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  work_.notify_one();
  thread_.join();
}

size_t AheadDecoder::outstanding() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return runs_.size();
}

std::vector<uint8_t> AheadDecoder::SpareBuffer() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.empty()) return {};
  std::vector<uint8_t> buffer = std::move(spare_.back());
  spare_.pop_back();
  buffer.clear();
  return buffer;
}

void AheadDecoder::Submit(std::vector<uint8_t> symbols) {
  std::unique_lock<std::mutex> lock(mutex_);
  Run& run = runs_.emplace_back();
  run.symbols = std::move(symbols);
  if (!spare_.empty()) {
    run.out = std::move(spare_.back());
    spare_.pop_back();
  }
  if (!thread_.joinable()) {
    Decode(run);
    ++decoded_;
    return;
  }
  lock.unlock();
  work_.notify_one();
}

const AheadDecoder::Run* AheadDecoder::Oldest(bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (wait) done_.wait(lock, [&] { return runs_.empty() || decoded_ > 0; });
  if (runs_.empty() || decoded_ == 0) return nullptr;
  return &runs_.front();
}

void AheadDecoder::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Both buffers are kept for later runs: the spare list holds at most the
  // runs ever outstanding at once, twice.
  spare_.push_back(std::move(runs_.front().symbols));
  spare_.push_back(std::move(runs_.front().out));
  runs_.pop_front();
  --decoded_;
}

void AheadDecoder::Restart(std::vector<uint8_t>& symbols) {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return !busy_; });
  for (Run& run : runs_) {
    symbols.insert(symbols.end(), run.symbols.begin(), run.symbols.end());
    spare_.push_back(std::move(run.symbols));
    spare_.push_back(std::move(run.out));
  }
  runs_.clear();
  decoded_ = 0;
  decoder_ = std::make_unique<Ombrith::Ombrith>();
}

Ombrith::Ombrith& AheadDecoder::IdleDecoder() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return !busy_; });
  return *decoder_;
}

void AheadDecoder::Decode(Run& run) {
  run.out.resize(run.symbols.size() / 16);
  run.out.resize(decoder_->Decode27Block(run.symbols.data(), run.symbols.size() / 128, run.out.data()));
}

void AheadDecoder::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return ending_ || decoded_ < runs_.size(); });
    if (ending_) return;
    // Runs are only ever taken off the front once decoded, and a restart
    // waits for this one: the reference holds while the lock is let go.
    Run& run = runs_[decoded_];
    busy_ = true;
    lock.unlock();
    Decode(run);
    lock.lock();
    busy_ = false;
    ++decoded_;
    done_.notify_one();
  }
}

}  // namespace lritrx
