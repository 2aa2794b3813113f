#include "lritrx/ChainReceiver.h"

#include <algorithm>
#include <cstring>

#include "Ombrith/Ombrith.h"
#include "Veltrane/Veltrane.h"

namespace lritrx {
namespace {
// Decoded bytes handed to the processor per call: a few frames, well under
// the size at which a noisy backlog could outgrow its input buffer.
constexpr size_t kBatchBytes = 8192;
// The processor cuts out a frame only once this many bytes stand behind its
// start, so at the end of the input the last frame would wait for more that
// never comes. Zero bytes hold no sync marker in either polarity.
constexpr size_t kEndPadding = 2048;
}  // namespace

ChainReceiver::ChainReceiver(const ChainOptions& options, const Sarnavel::Settings& settings)
    : options_(options),
      viterbi_(std::make_unique<Ombrith::Ombrith>()),
      nrzm_(std::make_unique<Veltrane::Veltrane>()),
      processor_(std::make_unique<Sarnavel::Sarnavel>(options.showIncoming, options.showCompleted,
                                                      options.berRate, settings)) {
  batch_.reserve(kBatchBytes + 8);
  recent_.reserve(4 * (PairingMonitor::kWindowBlocks + 2) * 128 + 128);
}

ChainReceiver::~ChainReceiver() = default;

void ChainReceiver::Feed(const uint8_t* data, size_t length) {
  counts_.inputBytes += length;
  switch (options_.format) {
    case SymbolFormat::Soft:
      for (size_t i = 0; i < length; ++i) Symbol(data[i]);
      break;
    case SymbolFormat::SoftI8:
      for (size_t i = 0; i < length; ++i) Symbol(SoftFromSigned(static_cast<signed char>(data[i])));
      break;
    case SymbolFormat::Bits:
    case SymbolFormat::Cadu:
      Decoded(data, length);
      break;
  }
}

void ChainReceiver::Symbol(uint8_t soft) {
  ++counts_.symbols;
  if (skipSymbols_ > 0) {
    --skipSymbols_;
    return;
  }
  block_[blockFill_++] = soft;
  recent_.push_back(soft);
  if (blockFill_ == 128) DecodeBlock();
}

bool ChainReceiver::RecentFitsShifted() {
  constexpr size_t kProbe = PairingMonitor::kWindowBlocks * 128;
  // Start on a pair boundary of the present pairing (blocks, and so
  // `recent_`, always hold whole pairs), with one symbol to spare for the
  // shifted reading.
  if (recent_.size() < kProbe + 2) return false;
  return PairingMonitor::ShiftFitsBetter(recent_.data() + recent_.size() - kProbe - 2, kProbe);
}

void ChainReceiver::DecodeBlock() {
  // The probe needs the last window of symbols; older ones are let go in
  // large steps.
  constexpr size_t kKeep = (PairingMonitor::kWindowBlocks + 2) * 128;
  if (recent_.size() > 4 * kKeep) recent_.erase(recent_.begin(), recent_.end() - kKeep);
  blockFill_ = 0;
  uint8_t out[8];
  viterbi_->Decode27(block_, out);
  // The decoder answers one call late: `out` belongs to the previous block.
  if (decoderPrimed_) {
    Decoded(out, 8);
    double share = pairing_.Add(*viterbi_, previousBlock_, out);
    // A window is suspicious when it disagrees clearly more than the
    // channel usually does; only then is it decoded again to settle it.
    bool suspicious =
        share > std::max(PairingMonitor::kSuspicious, typicalShare_ + PairingMonitor::kMargin);
    if (suspicious && RecentFitsShifted()) {
      // Shift the stream by one symbol and start over with a decoder that
      // has not seen the misaligned symbols.
      ++counts_.pairingResyncs;
      viterbi_ = std::make_unique<Ombrith::Ombrith>();
      pairing_.Reset();
      recent_.clear();
      decoderPrimed_ = false;
      skipSymbols_ = 1;
      return;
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
  }
  decoderPrimed_ = true;
  std::memcpy(previousBlock_, block_, 128);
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
  if (IsSymbols(options_.format) && decoderPrimed_) {
    // The last block's bytes come out with the next call: complete the
    // partial block and add one of no information.
    std::memset(block_ + blockFill_, 128, size_t(128 - blockFill_));
    blockFill_ = 128;
    DecodeBlock();
    std::memset(block_, 128, 128);
    blockFill_ = 128;
    DecodeBlock();
  }
  Flush();
  if (counts_.decodedBytes > 0) {
    std::vector<uint8_t> padding(kEndPadding, 0);
    processor_->ProcessBuffer(padding.data(), static_cast<int>(padding.size()));
  }
}

}  // namespace lritrx
