#pragma once
// Rice packets of 8-bit, 2712-column images as the downlink sends them (one
// coded packet per 1 or 8 lines, made by libaec with the LRIT settings),
// and the two decoders run over them as the file check runs ours: a new
// decoder object for every packet.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "LibaecPeer.h"
#include "benchmarks/rice/RiceImageSource.h"

namespace bench {

constexpr int kRiceLinesPerImage = 64;

struct RicePacketSet {
  std::vector<std::vector<uint8_t>> packets;
  int linesPerPacket = 1;
  size_t outputBytes = 0;
};

// Content 0: recorded (falls back to synthetic), 1: synthetic.
inline const RicePacketSet& RicePackets(int content, int linesPerPacket) {
  static std::map<std::pair<int, int>, RicePacketSet> cache;
  RicePacketSet& set = cache[{content, linesPerPacket}];
  if (!set.packets.empty()) return set;
  std::vector<uint32_t> image = content == 0 ? RecordedImage(kRiceLinesPerImage) : std::vector<uint32_t>{};
  if (image.empty()) image = SyntheticImage(kRiceLinesPerImage);
  set.linesPerPacket = linesPerPacket;
  const size_t perPacket = static_cast<size_t>(kBenchColumns) * linesPerPacket;
  for (size_t at = 0; at < image.size(); at += perPacket) {
    std::vector<uint32_t> part(image.begin() + static_cast<long>(at), image.begin() + static_cast<long>(at + perPacket));
    set.packets.push_back(libaec_peer::Encode(part, 8, 16, kBenchColumns));
    set.outputBytes += perPacket;
  }
  return set;
}

// Every packet of the set through a decoder object of its own; false when
// one failed. `build` goes to the decoder's constructor after the image
// parameters (the fast decoder's choice of code path).
template <class Decoder, class... Build>
bool DecodeRicePackets(const RicePacketSet& set, Build... build) {
  bool ok = true;
  for (const auto& packet : set.packets) {
    Decoder d(49, 8, 16, kBenchColumns, set.linesPerPacket, build...);
    ok &= d.Decompress(packet.data(), static_cast<int>(packet.size()));
    benchmark::DoNotOptimize(d.GetOutputBuffer()[0]);
  }
  return ok;
}

// `out` holds at least one packet's padded lines.
inline bool DecodeRicePacketsWithLibaec(const RicePacketSet& set, std::vector<uint8_t>& out) {
  const size_t padded = static_cast<size_t>((kBenchColumns + 15) / 16 * 16) * set.linesPerPacket;
  out.resize(padded);
  bool ok = true;
  for (const auto& packet : set.packets) {
    ok &= libaec_peer::Decode(packet, 8, 16, kBenchColumns, out.data(), padded);
    benchmark::DoNotOptimize(out[0]);
  }
  return ok;
}

}  // namespace bench
