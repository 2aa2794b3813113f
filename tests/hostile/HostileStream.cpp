/*
 * Builds the byte stream a receiver reads, in stages: TextFile and EmwinCarriers make the files,
 * Frames cuts them into packets and multiplexes them into transfer frames, and Cadus encodes each
 * frame and damages some of them. Frames draws on the caller's multiplexer, so whatever is still
 * queued there for the same channels goes out too. It ends with two fill frames, and Cadus counts
 * on them: it leaves the last two frames whole.
 */
#include "HostileStream.h"

#include <algorithm>

#include "simulator/Packetiser.h"
#include "simulator/CaduBuilder.h"
#include "simulator/EmwinCarrier.h"

namespace hostile {
SentFile TextFile(int vcid, uint16_t apid, const std::string& annotation, Bytes data) {
  sim::LritFileBuilder b;
  b.Primary(2).Annotation(annotation).TimeStamp(1, 2).Product(7).Data(data);
  return {vcid, apid, b.Build(), b.HeaderLength()};
}

std::vector<SentFile> EmwinCarriers(int vcid, uint16_t apid, const Bytes& stream) {
  std::vector<SentFile> files;
  uint16_t sequence = 0;
  for (const Bytes& piece : sim::CutEmwinPieces(stream))
    files.push_back({vcid, apid, sim::EmwinCarrierFile(piece, sequence++), 0});
  return files;
}

std::vector<sim::TransferFrame> Frames(const std::vector<SentFile>& files, sim::Multiplexer& mux,
                                       size_t maxUserData, sim::ZonePadding padding) {
  std::vector<int> channels;
  std::vector<sim::Packetiser> packetisers;
  std::vector<sim::TransferFrame> frames;
  auto emit = [&](int vc) {
    frames.push_back(mux.NextFrame(vc, padding));
    // Makes every seventh frame a fill frame: the sixth frame brings the size to 6, the fill makes
    // it 7, and the next one follows frame 13.
    if (frames.size() % 7 == 6) frames.push_back(mux.FillFrame());
  };
  for (size_t i = 0; i < files.size(); ++i) {
    const SentFile& f = files[i];
    // The search goes by APID alone, so files sharing an APID share one packetiser even on
    // different channels.
    auto it = std::find_if(packetisers.begin(), packetisers.end(),
                           [&](const sim::Packetiser& p) { return p.apid() == f.apid; });
    if (it == packetisers.end()) it = packetisers.insert(packetisers.end(), sim::Packetiser(f.apid));
    mux.Queue(f.vcid, it->File(f.bytes, maxUserData, f.headerLength));
    if (std::find(channels.begin(), channels.end(), f.vcid) == channels.end()) channels.push_back(f.vcid);
    // Whole zones go out at once; every third file the channel is flushed,
    // so that padding follows its last packet.
    while (mux.Pending(f.vcid) >= static_cast<size_t>(sim::kZoneBytes)) emit(f.vcid);
    if (i % 3 == 2 && mux.Pending(f.vcid) > 0) emit(f.vcid);
  }
  for (int vc : channels)
    while (mux.Pending(vc) > 0) emit(vc);
  // The receiver takes a frame once the 2048 bytes behind its marker are in.
  frames.push_back(mux.FillFrame());
  frames.push_back(mux.FillFrame());
  return frames;
}

Bytes Cadus(const std::vector<sim::TransferFrame>& frames, const Damage& damage, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> chance(0, 1);
  Bytes out;
  out.reserve(frames.size() * sim::kCaduBytes);
  for (size_t i = 0; i < frames.size(); ++i) {
    // One draw picks at most one fate. With 0.02, 0.02 and 0.05, a draw below 0.02 loses the CADU,
    // below 0.04 ruins a codeword, and below 0.09 leaves a repairable one.
    double r = chance(rng);
    bool last = i + 2 >= frames.size();  // the trailing fill frames get through
    if (!last && r < damage.lost) continue;
    // Lost CADUs leave no gap, so the offset comes from the output's size, not from i.
    size_t at = out.size();
    auto cadu = sim::BuildCadu(frames[i]);
    out.insert(out.end(), cadu.begin(), cadu.end());
    if (last) continue;
    if (r < damage.lost + damage.uncorrectable)
      sim::CorruptCodeword(out, at, static_cast<int>(i % 4), 40, rng);
    else if (r < damage.lost + damage.uncorrectable + damage.correctable)
      sim::CorruptCodeword(out, at, static_cast<int>(i % 4), 8, rng);
  }
  return out;
}


}  // namespace hostile
