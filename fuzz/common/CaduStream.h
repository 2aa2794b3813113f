#pragma once
// Transfer frames made into the byte stream the receiver takes: sync marker,
// then the RS-encoded, pseudo-noise-randomised code block.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace fuzz {

class CaduStream {
 public:
  CaduStream();
  // damaged: 20 wrong symbols in the first codeword, beyond what RS corrects.
  void Add(const uint8_t* frame892, bool damaged = false);
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  uint8_t pn_[1020];
  std::vector<uint8_t> bytes_;
  // Encoding dominates a fuzz run; consecutive inputs share most frames.
  static std::unordered_map<std::string, std::array<uint8_t, 1020>> encoded_;
};

}  // namespace fuzz
