#pragma once
// Coded streams for the Viterbi benchmarks, and the two ways of decoding
// them that are compared: our Decode27 block by block, and VOLK's K = 7
// add-compare-select kernel over the whole stream with a scalar traceback.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "Ombrith/Ombrith.h"
#include "Ombrith/viterbi.h"
#include "simulator/Channel.h"
#include "simulator/CodedLink.h"

#ifdef HAVE_VOLK
#include <volk/volk.h>
#endif

namespace bench {

constexpr size_t kViterbiStreamBytes = 1 << 17;  // 2^20 data bits per decoded stream

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct CodedStream {
  std::vector<uint8_t> data;
  std::vector<uint8_t> symbols;  // whole blocks of 128, tail included
};

// The same data at the given Eb/N0, seeds fixed, built once per value.
inline const CodedStream& NoisyStream(int ebN0dB) {
  static std::map<int, CodedStream> streams;
  auto it = streams.find(ebN0dB);
  if (it == streams.end()) {
    CodedStream s;
    s.data = RandomBytes(kViterbiStreamBytes, 42);
    sim::Channel channel({.ebN0dB = static_cast<double>(ebN0dB), .seed = 7});
    s.symbols = sim::CodedSoftSymbols(s.data, channel);
    it = streams.emplace(ebN0dB, std::move(s)).first;
  }
  return it->second;
}

// The same data as hard decisions at the extremes, 0 and 255 (the padding
// keeps its 128).
inline const CodedStream& CleanStream() {
  static const CodedStream stream = [] {
    CodedStream s;
    s.data = RandomBytes(kViterbiStreamBytes, 42);
    sim::Channel channel({});
    s.symbols = sim::CodedSoftSymbols(s.data, channel);
    for (auto& q : s.symbols) q = q > 128 ? 255 : q < 128 ? 0 : 128;
    return s;
  }();
  return stream;
}

// Decode27 over the stream as the receive chain calls it: the first call
// only primes the decoder, each later one gives back the previous block.
inline void DecodeWithOmbrith(const CodedStream& s, std::vector<uint8_t>& decoded) {
  const size_t blocks = s.symbols.size() / 128;
  decoded.resize(8 * (blocks - 1));
  Ombrith::Ombrith decoder;
  uint8_t unused[8];
  decoder.Decode27(s.symbols.data(), unused);
  for (size_t n = 1; n < blocks; ++n) decoder.Decode27(s.symbols.data() + 128 * n, decoded.data() + 8 * (n - 1));
}

// The same in one bulk call with the decoder's path chosen: what
// Decode27Block runs on a CPU whose best path that is.
inline void DecodeWithPath(const CodedStream& s, viterbi::DecodePath path, std::vector<uint8_t>& decoded) {
  const size_t blocks = s.symbols.size() / 128;
  decoded.resize(8 * (blocks - 1));
  viterbi decoder;
  decoder.UsePath(path);
  decoder.DecodeBlocks(s.symbols.data(), blocks, decoded.data());
}

// Decode27Block over the whole stream in one call.
inline void DecodeWithOmbrithBlocks(const CodedStream& s, std::vector<uint8_t>& decoded) {
  const size_t blocks = s.symbols.size() / 128;
  decoded.resize(8 * (blocks - 1));
  Ombrith::Ombrith decoder;
  decoder.Decode27Block(s.symbols.data(), blocks, decoded.data());
}

#ifdef HAVE_VOLK
// VOLK's kernel over the whole stream as one frame (the tail as its excess),
// then, when asked, the usual scalar walk back from state 0 at the end of the
// tail: one decision read per decoded bit.
class VolkK7Decoder {
 public:
  explicit VolkK7Decoder(const CodedStream& s)
      : nbits_(static_cast<unsigned>(8 * s.data.size())), steps_(nbits_ + 6) {
    const size_t alignment = volk_get_alignment();
    branchtab_ = static_cast<unsigned char*>(volk_malloc(64, alignment));
    for (int i = 0; i < 32; ++i) {
      branchtab_[i] = std::popcount(static_cast<unsigned>((2 * i) & 0x6D)) & 1 ? 255 : 0;
      branchtab_[32 + i] = std::popcount(static_cast<unsigned>((2 * i) & 0x4F)) & 1 ? 255 : 0;
    }
    x_ = static_cast<unsigned char*>(volk_malloc(64, alignment));
    y_ = static_cast<unsigned char*>(volk_malloc(64, alignment));
    syms_ = static_cast<unsigned char*>(volk_malloc(2 * steps_, alignment));
    std::copy(s.symbols.begin(), s.symbols.begin() + 2 * steps_, syms_);
    dec_ = static_cast<unsigned char*>(volk_malloc(8 * size_t{steps_}, alignment));
  }
  ~VolkK7Decoder() {
    for (void* p : {static_cast<void*>(branchtab_), static_cast<void*>(x_), static_cast<void*>(y_),
                    static_cast<void*>(syms_), static_cast<void*>(dec_)})
      volk_free(p);
  }
  VolkK7Decoder(const VolkK7Decoder&) = delete;
  VolkK7Decoder& operator=(const VolkK7Decoder&) = delete;

  unsigned bits() const { return nbits_; }
  const unsigned char* decisions() const { return dec_; }

  void Decode(bool traceback, std::vector<uint8_t>& decoded) {
    decoded.resize(nbits_ / 8);
    std::fill(x_, x_ + 64, 63);
    x_[0] = 0;
    std::fill(dec_, dec_ + 8 * size_t{steps_}, 0);
    volk_8u_x4_conv_k7_r2_8u(y_, x_, syms_, dec_, nbits_, 6, branchtab_);
    if (!traceback) return;
    uint32_t st = 0;
    for (unsigned k = steps_; k-- > 0;) {
      if (k < nbits_) {
        if (st & 1) decoded[k >> 3] |= static_cast<uint8_t>(0x80 >> (k & 7));
        else decoded[k >> 3] &= static_cast<uint8_t>(~(0x80 >> (k & 7)));
      }
      uint64_t word;
      std::memcpy(&word, dec_ + 8 * size_t{k}, 8);
      st = (st >> 1) | static_cast<uint32_t>(((word >> st) & 1) << 5);
    }
  }

 private:
  unsigned nbits_, steps_;
  unsigned char *branchtab_, *x_, *y_, *syms_, *dec_;
};
#endif

}  // namespace bench
