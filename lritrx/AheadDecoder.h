#pragma once
// The Viterbi decoder on a thread of its own, running ahead of the rest of
// the chain. Whole blocks of symbols go in as runs; the runs come back
// decoded in the order they went in. Decode27Block gives the same bytes
// however the stream is cut into calls, so a run holds exactly what one
// decoder fed the same blocks on the caller's thread would have written.
// While the chain is busy (a file being flushed to the disk, say) the
// thread goes on with the runs behind. It also counts, for each output, the
// symbols its encoding disagrees with (what PairingMonitor watches).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lritrx/PairingCount.h"

namespace Ombrith {
class Ombrith;
}

namespace lritrx {

class AheadDecoder {
 public:
  struct Run {
    std::vector<uint8_t> symbols;  // whole blocks of 128 symbols
    std::vector<uint8_t> out;      // what Decode27Block wrote for them
    // Per 8 bytes of `out`: CountDisagreeing of the block they were decoded
    // from (one call late), from the byte before them. The first count
    // after a fresh decoder has no byte before it.
    std::vector<PairingCount> counts;
  };

  // Starts the thread; where none can be had, runs are decoded as they are
  // handed over.
  AheadDecoder();
  ~AheadDecoder();
  AheadDecoder(const AheadDecoder&) = delete;
  AheadDecoder& operator=(const AheadDecoder&) = delete;

  // Runs handed over and not yet released.
  size_t outstanding() const;
  // An empty buffer for the next run's symbols, its room kept from runs
  // released before.
  std::vector<uint8_t> SpareBuffer();
  // Hands over whole blocks for decoding after the runs before.
  void Submit(std::vector<uint8_t> symbols);
  // The oldest run not released, once decoded; nullptr when there is none,
  // or, unless `wait`, when it is not decoded yet.
  const Run* Oldest(bool wait);
  // Done with the oldest run.
  void Release();
  // Gives up every run not released, appending their symbols to `symbols`
  // in order, and starts a fresh decoder for what is handed over next.
  void Restart(std::vector<uint8_t>& symbols);
  // The decoder itself, for the caller's own Decode27 calls at the end of
  // the stream; only with no run outstanding, and no run handed over after
  // (its counts would start from the wrong block).
  Ombrith::Ombrith& IdleDecoder();

 private:
  void Work();
  void Decode(Run& run);

  mutable std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Run> runs_;    // oldest first; deque keeps references on both ends
  size_t decoded_ = 0;      // runs at the front that are decoded
  bool busy_ = false;       // the thread is decoding runs_[decoded_]
  bool ending_ = false;
  std::vector<std::vector<uint8_t>> spare_;
  std::unique_ptr<Ombrith::Ombrith> decoder_;
  // Of the decoder's thread: whether the decoder has had a block, the last
  // block it had and the last byte it wrote.
  bool primed_ = false;
  uint8_t lastBlock_[128] = {};
  uint8_t lastByte_ = 0;
  std::thread thread_;
};

}  // namespace lritrx
