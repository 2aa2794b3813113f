#pragma once
// Frame-level input forms made into the CADU stream the frame processor
// reads. Records arrive in blocks of any size; a partial record is held
// until the rest comes.
//  - VCDU: bare 892-byte transfer frames, as other decoders publish and
//    record them. The code block is restored around each: Reed-Solomon
//    check symbols (the simulator's encoder, dual basis), pseudo-noise, sync
//    marker. The processor then decodes a clean block.
//  - plain CADU: 1024-byte CADUs whose code block was already derandomised;
//    the pseudo-noise goes back on, the first four bytes pass unchanged.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lritrx {

constexpr size_t kVcduBytes = 892;
constexpr size_t kCaduBytes = 1024;

class CaduRestorer {
 public:
  enum class Kind { Vcdu, PlainCadu };
  explicit CaduRestorer(Kind kind) : kind_(kind) {}

  // Bytes of one input record.
  size_t recordBytes() const { return kind_ == Kind::Vcdu ? kVcduBytes : kCaduBytes; }
  // Appends the CADUs of every record completed by `data` to `out`.
  void Restore(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
  // Appends the CADU of exactly one record (recordBytes() long) to `out`.
  void RestoreRecord(const uint8_t* record, std::vector<uint8_t>& out) const;
  // Bytes of an unfinished record held for the next call.
  size_t heldBytes() const { return held_.size(); }

 private:
  Kind kind_;
  std::vector<uint8_t> held_;
};

}  // namespace lritrx
