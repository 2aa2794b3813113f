#pragma once
// libaec (the CCSDS 121.0-B reference library) with the LRIT settings:
// predictor, most significant byte first, one reference interval per scan
// line. libaec codes whole intervals, so each line is padded to whole
// blocks by repeating its last sample, as the LRIT compressor does.
#include <libaec.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace libaec_peer {

inline int SampleBytes(int bits) { return bits > 16 ? 4 : bits > 8 ? 2 : 1; }

// Samples of whole lines, each padded to whole blocks, as libaec's input.
inline std::vector<uint8_t> PaddedInput(const std::vector<uint32_t>& image, int bits, int block,
                                        int width) {
  const int bytes = SampleBytes(bits);
  const int padded = (width + block - 1) / block * block;
  std::vector<uint8_t> in;
  for (size_t at = 0; at < image.size(); at += static_cast<size_t>(width)) {
    for (int i = 0; i < padded; ++i) {
      const uint32_t s = image[at + static_cast<size_t>(std::min(i, width - 1))];
      for (int b = bytes - 1; b >= 0; --b) in.push_back(static_cast<uint8_t>(s >> (8 * b)));
    }
  }
  return in;
}

inline aec_stream Stream(int bits, int block, int width) {
  aec_stream s{};
  s.bits_per_sample = static_cast<unsigned>(bits);
  s.block_size = static_cast<unsigned>(block);
  s.rsi = static_cast<unsigned>((width + block - 1) / block);
  s.flags = AEC_DATA_PREPROCESS | AEC_DATA_MSB;
  return s;
}

inline std::vector<uint8_t> Encode(const std::vector<uint32_t>& image, int bits, int block,
                                   int width) {
  const std::vector<uint8_t> in = PaddedInput(image, bits, block, width);
  std::vector<uint8_t> out(in.size() * 2 + 1024);
  aec_stream s = Stream(bits, block, width);
  s.next_in = in.data();
  s.avail_in = in.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  if (aec_buffer_encode(&s) != AEC_OK) throw std::runtime_error("aec_buffer_encode failed");
  out.resize(s.total_out);
  return out;
}

// Decodes a packet of `paddedBytes` output bytes; false on a libaec error.
inline bool Decode(const std::vector<uint8_t>& packet, int bits, int block, int width, uint8_t* out,
                   size_t paddedBytes) {
  aec_stream s = Stream(bits, block, width);
  s.next_in = packet.data();
  s.avail_in = packet.size();
  s.next_out = out;
  s.avail_out = paddedBytes;
  return aec_buffer_decode(&s) == AEC_OK;
}

}  // namespace libaec_peer
