#pragma once
// Reading numbers back out of the processor's console and log texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace rx {

// "Total VCDU Frames=" of every line that starts with `prefix`.
inline std::vector<int> StatisticsFrames(const std::string& text, const std::string& prefix) {
  static const std::string kTotal = "Total VCDU Frames=";
  std::vector<int> frames;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t total = line.find(kTotal);
    if (line.compare(0, prefix.size(), prefix) == 0 && total != std::string::npos)
      frames.push_back(std::atoi(line.c_str() + total + kTotal.size()));
    start = end + 1;
  }
  return frames;
}

// The six relocation lines as printed for these values.
inline std::string RelocationText(uintptr_t current, uint64_t blockSize, uintptr_t bufferEnd,
                                  uintptr_t buffer) {
  return "CurrentDataPtr  = " + std::to_string(current) + " \nnext_block_size  = " +
         std::to_string(blockSize) + " \nDataBuffer + BIG_BUFFER_SIZE = " + std::to_string(bufferEnd) +
         " \nDataBuffer = " + std::to_string(buffer) +
         " \nBIG_BUFFER_SIZE = 100000000 \n\n\n\nBuffer Full \n Relocating unprocessed data \n ";
}

// The numbers that follow `label` in `text`, in order.
inline std::vector<uint64_t> NumbersAfter(const std::string& text, const std::string& label) {
  std::vector<uint64_t> numbers;
  for (size_t pos = text.find(label); pos != std::string::npos; pos = text.find(label, pos + 1))
    numbers.push_back(std::strtoull(text.c_str() + pos + label.size(), nullptr, 10));
  return numbers;
}

}  // namespace rx
