#include "lritrx/AheadDecoder.h"

#include <algorithm>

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
  primed_ = false;
}

Ombrith::Ombrith& AheadDecoder::IdleDecoder() {
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return !busy_; });
  return *decoder_;
}

void AheadDecoder::Decode(Run& run) {
  const size_t blocks = run.symbols.size() / 128;
  run.out.resize(8 * blocks);
  run.out.resize(decoder_->Decode27Block(run.symbols.data(), blocks, run.out.data()));
  // Output n belongs to the block before the one whose call wrote it: with
  // a primed decoder the first belongs to the last block of the run before.
  const size_t outputs = run.out.size() / 8;
  run.counts.resize(outputs);
  for (size_t n = 0; n < outputs; ++n) {
    const uint8_t* block = primed_ ? (n == 0 ? lastBlock_ : &run.symbols[128 * (n - 1)]) : &run.symbols[128 * n];
    const uint8_t* bytes = &run.out[8 * n];
    run.counts[n] = CountDisagreeing(block, bytes, n == 0 ? lastByte_ : bytes[-1]);
  }
  if (outputs > 0) lastByte_ = run.out.back();
  std::copy_n(&run.symbols[128 * (blocks - 1)], 128, lastBlock_);
  primed_ = true;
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
