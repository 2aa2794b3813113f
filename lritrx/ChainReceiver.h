#pragma once
// The receive chain, fed from a stream in blocks of any size: soft symbols
// -> Ombrith::Decode27Block (runs of 128-symbol blocks) -> Veltrane::Decode ->
// Sarnavel::ProcessBuffer. Watches the symbol pairing and regains it by
// dropping one symbol and starting a fresh decoder. With `decodeAhead` the
// Viterbi decoder runs on a thread of its own ahead of the rest; the bytes
// handed on, and so everything after, stay the same.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sarnavel/Sarnavel.h"
#include "lritrx/PairingMonitor.h"
#include "lritrx/SymbolFormat.h"
#include "lritrx/input/CaduRestorer.h"
#include "lritrx/input/FloatSymbols.h"

namespace Ombrith {
class Ombrith;
}
namespace Veltrane {
class Veltrane;
}

namespace lritrx {
class AheadDecoder;
}

namespace lritrx {

struct ChainOptions {
  SymbolFormat format = SymbolFormat::Soft;
  bool nrzm = true;
  bool showIncoming = false;
  bool showCompleted = false;
  int berRate = 100;
  bool decodeAhead = false;
};

// What `receive` and `demo` run with: the decoder ahead on a core of its
// own, where the machine has a second one.
ChainOptions StationChainOptions();

struct ChainCounts {
  uint64_t inputBytes = 0;
  uint64_t symbols = 0;
  uint64_t decodedBytes = 0;  // bytes handed to the frame processor
  uint64_t pairingResyncs = 0;
  // Symbols held against the decoded path, and those it corrected.
  uint64_t symbolsChecked = 0;
  uint64_t symbolsCorrected = 0;
};

class ChainReceiver {
 public:
  // Blocks per run handed to the decoder's thread, and the runs it may be
  // ahead by: enough to go on through a file's flush to the disk.
  static constexpr size_t kAheadBlocks = 512;
  static constexpr size_t kAheadRuns = 16;

  // Throws std::bad_alloc when the processor cannot be had.
  ChainReceiver(const ChainOptions& options, const Sarnavel::Settings& settings);
  ~ChainReceiver();
  ChainReceiver(const ChainReceiver&) = delete;
  ChainReceiver& operator=(const ChainReceiver&) = delete;

  void Feed(const uint8_t* data, size_t length);
  // Pushes out what the decoder and the batch still hold.
  void Finish();

  ChainCounts counts() const;
  // The processor's counters, exact at the moment of the call.
  Sarnavel::Statistics statistics() const { return processor_->GetStatistics(); }

 private:
  // Blocks decoded per Decode27Block call.
  static constexpr size_t kRunBlocks = 128;
  static constexpr size_t kNoShift = size_t(-1);

  void Symbols(const uint8_t* data, size_t length, bool fromSigned);
  // Decodes the whole blocks pending, in runs of kRunBlocks (fewer only
  // when finishing).
  void Pump(bool finishing);
  void SkipSymbols();
  void DecodeRun(size_t blocks);
  // With the decoder's thread: hands over runs and takes back what is
  // decoded, all of it when finishing.
  void PumpAhead(bool finishing);
  void SubmitAhead(size_t blocks);
  // Handles the oldest decoded run; false when none is ready.
  bool TakeAhead(bool wait);
  // The outputs of `blocks` successive blocks, in order: the index of the
  // block at which the pairing was found shifted, or kNoShift. `counts`:
  // the outputs' pairing counts where already taken, else null.
  size_t AfterBlocks(const uint8_t* symbols, size_t blocks, const uint8_t* out,
                     const PairingCount* counts = nullptr);
  void DecodeOne(const uint8_t* block);
  // The output of one block with the symbols of the block before: true when
  // the pairing was found shifted; the caller then starts a fresh decoder.
  bool AfterBlock(const uint8_t* previousBlock, const uint8_t* out, const PairingCount* count = nullptr);
  Ombrith::Ombrith& Decoder();
  void KeepRecent(const uint8_t* block);
  void Decoded(const uint8_t* bytes, size_t length);
  void Flush();
  bool RecentFitsShifted();

  ChainOptions options_;
  std::unique_ptr<Ombrith::Ombrith> viterbi_;  // without `decodeAhead`
  std::unique_ptr<AheadDecoder> ahead_;        // with it
  std::unique_ptr<Veltrane::Veltrane> nrzm_;
  std::unique_ptr<Sarnavel::Sarnavel> processor_;
  PairingMonitor pairing_;

  std::vector<uint8_t> pending_;  // symbols not yet decoded, from pendingAt_ on
  size_t pendingAt_ = 0;
  uint8_t decodedRun_[8 * kRunBlocks];
  uint8_t previousBlock_[128];
  bool decoderPrimed_ = false;  // the decoder has had its first block
  int skipSymbols_ = 0;
  double typicalShare_ = -1;  // disagreement of windows while frames are found

  std::vector<uint8_t> recent_;  // the last symbols given to the decoder
  std::vector<uint8_t> batch_;
  ChainCounts counts_;
  // Input forms converted before the chain: floats to soft symbols, frames
  // to CADUs.
  FloatSymbolReader floats_;
  CaduRestorer restorer_;
  std::vector<uint8_t> converted_;
};

}  // namespace lritrx
