#include "HostileStream.h"

#include <algorithm>
#include <cstdio>

#include "simulator/Packetiser.h"
#include "simulator/RsEncoder.h"

namespace hostile {
namespace {

// CCSDS pseudo-randomiser h(x) = x^8 + x^7 + x^5 + x^3 + 1, all ones at the start.
std::vector<uint8_t> PseudoNoise() {
  std::vector<uint8_t> pn(1020);
  uint8_t s = 0xFF;
  for (uint8_t& byte : pn)
    for (int b = 0; b < 8; ++b) {
      byte = static_cast<uint8_t>(byte << 1 | s >> 7);
      s = static_cast<uint8_t>(s << 1 | ((s ^ s >> 2 ^ s >> 4 ^ s >> 7) & 1));
    }
  return pn;
}

}  // namespace

SentFile TextFile(int vcid, uint16_t apid, const std::string& annotation, Bytes data) {
  sim::LritFileBuilder b;
  b.Primary(2).Annotation(annotation).TimeStamp(1, 2).Product(7).Data(data);
  return {vcid, apid, b.Build(), b.HeaderLength()};
}

std::vector<SentFile> EmwinCarriers(int vcid, uint16_t apid, const Bytes& stream) {
  std::vector<SentFile> files;
  for (size_t at = 0; at < stream.size(); at += 836) {
    Bytes chunk(836, 0);
    std::copy(stream.begin() + static_cast<ptrdiff_t>(at),
              stream.begin() + static_cast<ptrdiff_t>(std::min(at + 836, stream.size())), chunk.begin());
    sim::LritFileBuilder b;
    b.Primary(sim::kEmwinFile).Data(chunk);
    files.push_back({vcid, apid, b.Build(), b.HeaderLength()});
  }
  return files;
}

Bytes EmwinPacket(const std::string& name12, int part, int total, const Bytes& data1024) {
  std::string name = name12;
  name.resize(12, ' ');
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "/PN %-5d/PT %-5d/CS 00000/FR 00000/", part, total);
  std::string header = "/PF" + name + numbers;
  header.resize(80, ' ');
  Bytes packet(6 + 80 + 1024, 0);
  std::copy(header.begin(), header.end(), packet.begin() + 6);
  std::copy_n(data1024.begin(), std::min<size_t>(1024, data1024.size()), packet.begin() + 86);
  return packet;
}

std::vector<sim::TransferFrame> Frames(const std::vector<SentFile>& files, sim::Multiplexer& mux,
                                       size_t maxUserData, sim::ZonePadding padding) {
  std::vector<int> channels;
  std::vector<sim::Packetiser> packetisers;
  for (const SentFile& f : files) {
    auto it = std::find_if(packetisers.begin(), packetisers.end(),
                           [&](const sim::Packetiser& p) { return p.apid() == f.apid; });
    if (it == packetisers.end()) it = packetisers.insert(packetisers.end(), sim::Packetiser(f.apid));
    mux.Queue(f.vcid, it->File(f.bytes, maxUserData, f.headerLength));
    if (std::find(channels.begin(), channels.end(), f.vcid) == channels.end()) channels.push_back(f.vcid);
  }
  std::vector<sim::TransferFrame> frames;
  for (bool more = true; more;) {
    more = false;
    for (int vc : channels)
      if (mux.Pending(vc)) {
        frames.push_back(mux.NextFrame(vc, padding));
        more = true;
      }
    if (frames.size() % 7 == 6) frames.push_back(mux.FillFrame());
  }
  // The receiver takes a frame once the 2048 bytes behind its marker are in.
  frames.push_back(mux.FillFrame());
  frames.push_back(mux.FillFrame());
  return frames;
}

Bytes Cadus(const std::vector<sim::TransferFrame>& frames, const Damage& damage, uint32_t seed) {
  static const std::vector<uint8_t> pn = PseudoNoise();
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> chance(0, 1);
  Bytes out;
  out.reserve(frames.size() * 1024);
  uint8_t block[1020];
  for (size_t i = 0; i < frames.size(); ++i) {
    double r = chance(rng);
    bool last = i + 2 >= frames.size();  // the trailing fill frames get through
    if (!last && r < damage.lost) continue;
    sim::RsEncodeBlock(frames[i].data(), block);
    if (!last && r < damage.lost + damage.uncorrectable) {
      for (int k = 0; k < 40; ++k) block[4 * k + (i % 4)] ^= static_cast<uint8_t>(1 + rng() % 255);
    } else if (!last && r < damage.lost + damage.uncorrectable + damage.correctable) {
      for (int k = 0; k < 8; ++k) block[rng() % 1020] ^= static_cast<uint8_t>(1 + rng() % 255);
    }
    for (uint8_t b : {0x1A, 0xCF, 0xFC, 0x1D}) out.push_back(b);
    for (int k = 0; k < 1020; ++k) out.push_back(block[k] ^ pn[k]);
  }
  return out;
}

Bytes RandomBytes(size_t n, std::mt19937& rng) {
  Bytes b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

}  // namespace hostile
