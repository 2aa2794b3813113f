#pragma once
// Transfer frames made into the byte stream the receiver takes (the
// simulator's CADUs), remembering the CADUs of frames seen before: encoding
// dominates a fuzz run, and consecutive inputs share most of their frames.
#include <cstdint>
#include <vector>

namespace fuzz {

class CaduStream {
 public:
  // damaged: 20 wrong symbols in the first codeword, beyond what RS corrects.
  void Add(const uint8_t* frame892, bool damaged = false);
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace fuzz
