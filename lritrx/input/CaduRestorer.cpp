/*
 * Rebuilds 1024-byte CADUs from a byte stream of fixed-size records cut at arbitrary points.
 * Restore joins a held partial record with new data, passes each whole record to RestoreRecord and
 * keeps the tail, so blocks must come in stream order.
 */
#include "lritrx/input/CaduRestorer.h"

#include <algorithm>
#include <cstring>

#include "simulator/CaduBuilder.h"
#include "simulator/RsEncoder.h"

namespace lritrx {

static_assert(kCaduBytes == size_t(sim::kCaduBytes) && kVcduBytes + 128 == size_t(sim::kCodeBlockBytes));

void CaduRestorer::RestoreRecord(const uint8_t* record, std::vector<uint8_t>& out) const {
  size_t at = out.size();
  out.resize(at + kCaduBytes);
  uint8_t* cadu = out.data() + at;
  if (kind_ == Kind::Vcdu) {
    cadu[0] = uint8_t(sim::kSyncMarker >> 24);
    cadu[1] = uint8_t(sim::kSyncMarker >> 16);
    cadu[2] = uint8_t(sim::kSyncMarker >> 8);
    cadu[3] = uint8_t(sim::kSyncMarker);
    sim::RsEncodeBlock(record, cadu + 4, true);
  } else {
    std::memcpy(cadu, record, kCaduBytes);
  }
  const auto& pn = sim::PseudoNoise();
  // Runs last, over the finished code block; the four marker bytes stay out of it.
  for (int i = 0; i < sim::kCodeBlockBytes; ++i) cadu[4 + i] ^= pn[size_t(i)];
}

void CaduRestorer::Restore(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
  const size_t record = recordBytes();
  if (!held_.empty()) {
    size_t n = std::min(length, record - held_.size());
    held_.insert(held_.end(), data, data + n);
    data += n;
    length -= n;
    if (held_.size() < record) return;
    RestoreRecord(held_.data(), out);
    held_.clear();
  }
  for (; length >= record; data += record, length -= record) RestoreRecord(data, out);
  // Less than one record is left: 2000 bytes of 892-byte records give two CADUs and hold 216.
  held_.assign(data, data + length);
}

}  // namespace lritrx
