#include "lritrx/ChainReceiver.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "Ombrith/Ombrith.h"
#include "Veltrane/Veltrane.h"
#include "lritrx/AheadDecoder.h"

namespace lritrx {
namespace {
// Decoded bytes handed to the processor per call: a few frames, well under
// the size at which a noisy backlog could outgrow its input buffer.
constexpr size_t kBatchBytes = 8192;
// The processor cuts out a frame only once 2048 bytes stand behind its
// start, so at the end of the input the last frame would wait for more that
// never comes. Zero bytes hold no sync marker in either polarity. A little
// over one frame of them lets the last frame out but leaves the position
// after it short of its 2048 bytes: a processor that, in lock, decodes the
// block at the expected position whatever its marker must not count the
// padding as a frame.
constexpr size_t kEndPadding = 1024 + 32;
}  // namespace


ChainOptions StationChainOptions() {
  ChainOptions options;
  options.decodeAhead = std::thread::hardware_concurrency() > 1;
  return options;
}

ChainReceiver::ChainReceiver(const ChainOptions& options, const Sarnavel::Settings& settings)
    : options_(options),
      nrzm_(std::make_unique<Veltrane::Veltrane>()),
      processor_(std::make_unique<Sarnavel::Sarnavel>(options.showIncoming, options.showCompleted,
                                                      options.berRate, settings)),
      restorer_(options.format == SymbolFormat::Vcdu ? CaduRestorer::Kind::Vcdu
                                                     : CaduRestorer::Kind::PlainCadu) {
  if (options.decodeAhead && IsSymbols(options.format)) ahead_ = std::make_unique<AheadDecoder>();
  else viterbi_ = std::make_unique<Ombrith::Ombrith>();
  batch_.reserve(kBatchBytes + 8);
  pending_.reserve(2 * 128 * kRunBlocks + 65536);
  recent_.reserve(4 * (PairingMonitor::kWindowBlocks + 2) * 128 + 128);
}

ChainReceiver::~ChainReceiver() = default;

void ChainReceiver::Feed(const uint8_t* data, size_t length) {
  counts_.inputBytes += length;
  switch (options_.format) {
    case SymbolFormat::Soft:
      Symbols(data, length, false);
      break;
    case SymbolFormat::SoftI8:
      Symbols(data, length, true);
      break;
    case SymbolFormat::Bits:
    case SymbolFormat::Cadu:
      Decoded(data, length);
      break;
    case SymbolFormat::SoftF32:
      converted_.clear();
      floats_.Convert(data, length, converted_);
      Symbols(converted_.data(), converted_.size(), false);
      break;
    case SymbolFormat::Vcdu:
    case SymbolFormat::CaduPlain:
      converted_.clear();
      restorer_.Restore(data, length, converted_);
      Decoded(converted_.data(), converted_.size());
      break;
  }
}

// Symbols wait in `pending_` until a run of blocks can be decoded in one
// call; each block's output is then handled in order as if it had been
// decoded alone, so a resynchronisation part way through a run only means
// decoding the rest of it again.
void ChainReceiver::Symbols(const uint8_t* data, size_t length, bool fromSigned) {
  counts_.symbols += length;
  const size_t at = pending_.size();
  pending_.insert(pending_.end(), data, data + length);
  // Adding 128 to a signed byte is flipping its top bit.
  if (fromSigned)
    for (size_t i = at; i < pending_.size(); ++i) pending_[i] ^= 0x80;
  Pump(false);
}

void ChainReceiver::SkipSymbols() {
  if (skipSymbols_ <= 0) return;
  const size_t skipped = std::min(pending_.size() - pendingAt_, size_t(skipSymbols_));
  skipSymbols_ -= int(skipped);
  pendingAt_ += skipped;
}

void ChainReceiver::Pump(bool finishing) {
  if (ahead_) {
    PumpAhead(finishing);
    return;
  }
  for (;;) {
    SkipSymbols();
    const size_t blocks = (pending_.size() - pendingAt_) / 128;
    if (blocks == 0 || (!finishing && blocks < kRunBlocks)) break;
    DecodeRun(std::min(blocks, kRunBlocks));
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingAt_));
  pendingAt_ = 0;
}

void ChainReceiver::KeepRecent(const uint8_t* block) {
  // The probe needs the last window of symbols; older ones are let go in
  // large steps.
  constexpr size_t kKeep = (PairingMonitor::kWindowBlocks + 2) * 128;
  recent_.insert(recent_.end(), block, block + 128);
  if (recent_.size() > 4 * kKeep) recent_.erase(recent_.begin(), recent_.end() - kKeep);
}

size_t ChainReceiver::AfterBlocks(const uint8_t* symbols, size_t blocks, const uint8_t* out,
                                  const PairingCount* counts) {
  size_t outputs = 0;
  for (size_t b = 0; b < blocks; ++b) {
    const uint8_t* block = symbols + 128 * b;
    KeepRecent(block);
    // The decoder answers one call late: its output belongs to the previous block.
    if (decoderPrimed_) {
      const PairingCount* count = counts ? counts + outputs : nullptr;
      if (AfterBlock(b > 0 ? block - 128 : previousBlock_, out + 8 * outputs++, count)) return b;
    }
    decoderPrimed_ = true;
  }
  std::memcpy(previousBlock_, symbols + 128 * (blocks - 1), 128);
  return kNoShift;
}

void ChainReceiver::DecodeRun(size_t blocks) {
  const uint8_t* symbols = pending_.data() + pendingAt_;
  viterbi_->Decode27Block(symbols, blocks, decodedRun_);
  const size_t shifted = AfterBlocks(symbols, blocks, decodedRun_);
  if (shifted == kNoShift) {
    pendingAt_ += 128 * blocks;
    return;
  }
  // The rest of the run is decoded again by a fresh decoder.
  viterbi_ = std::make_unique<Ombrith::Ombrith>();
  pendingAt_ += 128 * (shifted + 1);
}

// Runs go to the decoder's thread as soon as they are whole, up to
// kAheadRuns ahead; their outputs are handled here in order, exactly as
// DecodeRun would have handled them.
void ChainReceiver::PumpAhead(bool finishing) {
  for (;;) {
    SkipSymbols();
    const size_t blocks = (pending_.size() - pendingAt_) / 128;
    if (blocks >= kAheadBlocks || (finishing && blocks > 0)) {
      if (ahead_->outstanding() >= kAheadRuns) TakeAhead(true);
      else SubmitAhead(std::min(blocks, kAheadBlocks));
      continue;
    }
    if (!TakeAhead(finishing)) break;
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(pendingAt_));
  pendingAt_ = 0;
}

void ChainReceiver::SubmitAhead(size_t blocks) {
  // The run takes the pending buffer itself; what stands beyond the run
  // moves to a spare one, which becomes the pending buffer.
  const size_t from = pendingAt_, take = 128 * blocks;
  std::vector<uint8_t> rest = ahead_->SpareBuffer();
  rest.assign(pending_.begin() + std::ptrdiff_t(from + take), pending_.end());
  std::swap(rest, pending_);
  rest.resize(from + take);
  rest.erase(rest.begin(), rest.begin() + std::ptrdiff_t(from));
  pendingAt_ = 0;
  ahead_->Submit(std::move(rest));
}

bool ChainReceiver::TakeAhead(bool wait) {
  const AheadDecoder::Run* run = ahead_->Oldest(wait);
  if (!run) return false;
  const size_t blocks = run->symbols.size() / 128;
  const size_t shifted = AfterBlocks(run->symbols.data(), blocks, run->out.data(), run->counts.data());
  if (shifted == kNoShift) {
    ahead_->Release();
    return true;
  }
  // The blocks after the shifted one, the runs behind and what is pending
  // are decoded again, in that order, by a fresh decoder.
  std::vector<uint8_t> again(run->symbols.begin() + std::ptrdiff_t(128 * (shifted + 1)), run->symbols.end());
  ahead_->Release();
  ahead_->Restart(again);
  again.insert(again.end(), pending_.begin() + std::ptrdiff_t(pendingAt_), pending_.end());
  pending_ = std::move(again);
  pendingAt_ = 0;
  return true;
}

Ombrith::Ombrith& ChainReceiver::Decoder() { return ahead_ ? ahead_->IdleDecoder() : *viterbi_; }

void ChainReceiver::DecodeOne(const uint8_t* block) {
  uint8_t out[8];
  Decoder().Decode27(block, out);
  if (decoderPrimed_ && AfterBlock(previousBlock_, out)) {
    std::vector<uint8_t> none;
    if (ahead_) ahead_->Restart(none);
    else viterbi_ = std::make_unique<Ombrith::Ombrith>();
    return;
  }
  decoderPrimed_ = true;
  std::memcpy(previousBlock_, block, 128);
}

bool ChainReceiver::RecentFitsShifted() {
  constexpr size_t kProbe = PairingMonitor::kWindowBlocks * 128;
  // Start on a pair boundary of the present pairing (blocks, and so
  // `recent_`, always hold whole pairs), with one symbol to spare for the
  // shifted reading.
  if (recent_.size() < kProbe + 2) return false;
  return PairingMonitor::ShiftFitsBetter(recent_.data() + recent_.size() - kProbe - 2, kProbe);
}

bool ChainReceiver::AfterBlock(const uint8_t* previousBlock, const uint8_t* out, const PairingCount* count) {
  Decoded(out, 8);
  double share = count ? pairing_.Add(*count, out[7]) : pairing_.Add(previousBlock, out);
  // A window is suspicious when it disagrees clearly more than the
  // channel usually does; only then is it decoded again to settle it.
  bool suspicious = share > std::max(PairingMonitor::kSuspicious, typicalShare_ + PairingMonitor::kMargin);
  if (suspicious && RecentFitsShifted()) {
    // Shift the stream by one symbol and start over with a decoder that
    // has not seen the misaligned symbols.
    ++counts_.pairingResyncs;
    pairing_.Reset();
    recent_.clear();
    decoderPrimed_ = false;
    skipSymbols_ = 1;
    return true;
  }
  if (share >= 0 && processor_->GetBadFrameCount() == 0 && processor_->GetStatistics().framesGood > 0) {
    // Frames are being found, so the pairing holds: this is the channel.
    // (Before the first frame the count of bad frames says nothing: noise
    // ahead of the signal would be taken for the channel, and a signal
    // that then starts between the symbols of a pair would never look
    // suspicious enough to be regained.)
    // A suspicious window that the probe could not settle (one that holds
    // a slip reads half one way, half the other) is left out, so that the
    // next, wholly shifted window still stands out.
    if (typicalShare_ < 0) typicalShare_ = share;
    else if (!suspicious) typicalShare_ = 0.9 * typicalShare_ + 0.1 * share;
  }
  return false;
}

void ChainReceiver::Decoded(const uint8_t* bytes, size_t length) {
  while (length > 0) {
    size_t n = std::min(length, kBatchBytes - batch_.size());
    batch_.insert(batch_.end(), bytes, bytes + n);
    bytes += n;
    length -= n;
    if (batch_.size() >= kBatchBytes) Flush();
  }
}

void ChainReceiver::Flush() {
  if (batch_.empty()) return;
  if (options_.nrzm) nrzm_->Decode(batch_.data(), static_cast<int>(batch_.size()));
  counts_.decodedBytes += batch_.size();
  processor_->ProcessBuffer(batch_.data(), static_cast<int>(batch_.size()));
  batch_.clear();
}

ChainCounts ChainReceiver::counts() const {
  ChainCounts c = counts_;
  c.symbolsChecked = uint64_t(pairing_.totalCompared());
  c.symbolsCorrected = uint64_t(pairing_.totalDiffering());
  return c;
}

void ChainReceiver::Finish() {
  Pump(true);
  if (IsSymbols(options_.format) && decoderPrimed_) {
    // The last block's bytes come out with the next call: complete the
    // partial block and add one of no information. The filling is not
    // kept for the probe, only the symbols received.
    uint8_t block[128];
    const size_t fill = pending_.size();
    recent_.insert(recent_.end(), pending_.begin(), pending_.end());
    // A pending buffer handed over whole may have no storage at all.
    std::copy(pending_.begin(), pending_.end(), block);
    std::memset(block + fill, 128, 128 - fill);
    DecodeOne(block);
    std::memset(block, 128, 128);
    DecodeOne(block);
  }
  pending_.clear();
  Flush();
  if (counts_.decodedBytes > 0) {
    std::vector<uint8_t> padding(kEndPadding, 0);
    processor_->ProcessBuffer(padding.data(), static_cast<int>(padding.size()));
  }
}

}  // namespace lritrx
