// Fuzzed transfer frames, made into valid CADUs (RS check symbols,
// pseudo-noise, sync marker), so that they pass decoding and reach packet
// extraction, file assembly, Rice and EMWIN.
//
// Input: byte 0 options (bit 0: make the CRC of every packet the sender's
// packet stream holds valid; bit 1, 2: showIncomming, showCompleted), byte 1
// seeds the block sizes, then frames of 887 bytes each (a short last frame is
// padded with zeros):
//   byte 0      bits 0-5 VCID (63 is fill), bit 6 the channel's counter
//               skips one, bit 7 the CADU is damaged beyond repair
//   bytes 1-2   first header pointer (its low 11 bits)
//   bytes 3-886 the packet zone
#include <array>
#include <cstdint>
#include <vector>

#include "fuzz/common/BlockSizes.h"
#include "fuzz/common/CaduStream.h"
#include "fuzz/common/FuzzProcessor.h"
#include "simulator/Packetiser.h"
#include "simulator/TransferFrame.h"

namespace {

constexpr size_t kRecordBytes = 3 + sim::kZoneBytes;

struct FuzzFrame {
  int vcid;
  bool skip;
  bool damaged;
  uint16_t fhp;
  std::array<uint8_t, sim::kZoneBytes> zone;
};

std::vector<FuzzFrame> ReadFrames(const uint8_t* data, size_t size) {
  std::vector<FuzzFrame> frames;
  for (size_t pos = 0; pos < size; pos += kRecordBytes) {
    FuzzFrame f{};
    f.vcid = data[pos] & 0x3F;
    f.skip = data[pos] & 0x40;
    f.damaged = data[pos] & 0x80;
    uint8_t hi = pos + 1 < size ? data[pos + 1] : 0;
    uint8_t lo = pos + 2 < size ? data[pos + 2] : 0;
    f.fhp = static_cast<uint16_t>((hi << 8 | lo) & 0x7FF);
    for (size_t i = 0; i < sim::kZoneBytes && pos + 3 + i < size; ++i) f.zone[i] = data[pos + 3 + i];
    frames.push_back(f);
  }
  return frames;
}

// The packet stream of one channel as its sender laid it out: zones in frame
// order, packets back to back from the first frame with a packet start. Each
// packet gets the CRC of its user data, so files survive the receiver's check
// whenever its packet extraction gathers them right.
void MakeCrcsValid(std::vector<FuzzFrame>& frames, int vcid) {
  std::vector<uint8_t*> zone;  // zone bytes of this channel, in order
  size_t start = SIZE_MAX;
  for (FuzzFrame& f : frames) {
    if (f.vcid != vcid) continue;
    if (start == SIZE_MAX && f.fhp < sim::kZoneBytes) start = zone.size() + f.fhp;
    for (uint8_t& b : f.zone) zone.push_back(&b);
  }
  std::vector<uint8_t> user;
  for (size_t pos = start; pos != SIZE_MAX && pos + 6 <= zone.size();) {
    size_t dataLength = (size_t{*zone[pos + 4]} << 8 | *zone[pos + 5]) + 1;
    size_t end = pos + 6 + dataLength;
    if (end > zone.size()) break;
    if (dataLength >= 2) {
      user.clear();
      for (size_t i = pos + 6; i < end - 2; ++i) user.push_back(*zone[i]);
      uint16_t crc = sim::PacketCrc(user.data(), user.size());
      *zone[end - 2] = static_cast<uint8_t>(crc >> 8);
      *zone[end - 1] = static_cast<uint8_t>(crc);
    }
    pos = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t options = data[0];
  fuzz::BlockSizes sizes(data[1]);
  std::vector<FuzzFrame> frames = ReadFrames(data + 2, size - 2);
  if (options & 1)
    for (int v = 0; v < sim::kFillVcid; ++v) MakeCrcsValid(frames, v);

  CGoesProcessor& p = fuzz::FreshProcessor();
  p.showIncomming = options & 2;
  p.showCompleted = options & 4;

  fuzz::CaduStream cadus;
  std::array<uint32_t, VC_COUNT> counter{};
  for (const FuzzFrame& f : frames) {
    counter[f.vcid] += f.skip ? 2 : 1;
    sim::TransferFrame frame = sim::MakeTransferFrame({1, 0, f.vcid, counter[f.vcid]}, f.fhp);
    std::copy(f.zone.begin(), f.zone.end(), frame.begin() + sim::kZoneOffset);
    cadus.Add(frame.data(), f.damaged);
  }
  // Two fill frames behind the last one, so that the receiver has the
  // 2048 bytes it waits for before it takes the last fuzzed frame.
  for (uint32_t c = 1; c <= 2; ++c) cadus.Add(sim::MakeFillFrame(c).data(), false);

  std::vector<uint8_t>& stream = cadus.bytes();
  for (size_t pos = 0; pos < stream.size();) {
    int n = sizes.Next(stream.size() - pos);
    if (n <= 0) continue;
    p.ProcessLritDataBlock(stream.data() + pos, n, 5, fuzz::LogPath());
    pos += static_cast<size_t>(n);
  }
  return 0;
}
