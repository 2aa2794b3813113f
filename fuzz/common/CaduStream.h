#pragma once
// Transfer frames made into the byte stream the receiver takes: sync marker,
// then the RS-encoded, pseudo-noise-randomised code block.
#include <cstdint>
#include <vector>

namespace fuzz {

class CaduStream {
 public:
  // pn: the 1020-byte pseudo-noise sequence.
  explicit CaduStream(const uint8_t* pn) : pn_(pn) {}
  // damaged: 20 wrong symbols in the first codeword, beyond what RS corrects.
  void Add(const uint8_t* frame892, bool damaged);
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  const uint8_t* pn_;
  std::vector<uint8_t> bytes_;
};

}  // namespace fuzz
