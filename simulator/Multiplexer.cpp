/*
 * Turns queued packets into transfer frames, separately for each channel. Queue appends a packet
 * to the channel's stream and notes where it begins; NextFrame copies out the next zone, derives
 * the first header pointer from those notes, then advances the read position and the counter. The
 * noted starts and the read position are offsets into the same stream, so they must shift together
 * when it is trimmed.
 */
#include "simulator/Multiplexer.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
constexpr size_t kSmallestIdlePacket = kPacketHeaderBytes + 1;
}

void Multiplexer::Queue(int vcid, const Packet& packet) {
  Channel& c = channel(vcid);
  // Drop what is already framed so the stream does not grow without bound.
  if (c.readPos > (1u << 20)) {
    c.stream.erase(c.stream.begin(), c.stream.begin() + static_cast<ptrdiff_t>(c.readPos));
    // NextFrame has removed every start before readPos, so this subtraction cannot wrap.
    for (size_t& s : c.packetStarts) s -= c.readPos;
    c.readPos = 0;
  }
  c.packetStarts.push_back(c.stream.size());
  c.stream.insert(c.stream.end(), packet.begin(), packet.end());
}

void Multiplexer::Queue(int vcid, const std::vector<Packet>& packets) {
  for (const Packet& p : packets) Queue(vcid, p);
}

size_t Multiplexer::Pending(int vcid) const {
  auto it = channels_.find(vcid);
  return it == channels_.end() ? 0 : it->second.stream.size() - it->second.readPos;
}

TransferFrame Multiplexer::NextFrame(int vcid, ZonePadding padding) {
  Channel& c = channel(vcid);
  size_t pending = c.stream.size() - c.readPos;
  if (pending < kZoneBytes && padding == ZonePadding::Idle) {
    size_t missing = kZoneBytes - pending;
    // With 880 bytes pending, 4 are missing, too few for an idle packet, so one of 888 bytes fills
    // this zone and all of the next.
    Queue(vcid, MakeIdlePacket(missing >= kSmallestIdlePacket ? missing : missing + kZoneBytes));
    pending = c.stream.size() - c.readPos;
  }
  size_t take = std::min(pending, static_cast<size_t>(kZoneBytes));

  uint16_t fhp = kNoPacketStarts;
  // The first start in the zone sets the pointer; later ones are only removed, so the next frame
  // sees just its own. With readPos 884 and starts at 1000 and 1500, the pointer is 116.
  while (!c.packetStarts.empty() && c.packetStarts.front() < c.readPos + take) {
    if (fhp == kNoPacketStarts) fhp = static_cast<uint16_t>(c.packetStarts.front() - c.readPos);
    c.packetStarts.pop_front();
  }
  if (fhp == kNoPacketStarts && take < static_cast<size_t>(kZoneBytes))
    fhp = static_cast<uint16_t>(take);  // zero padding begins here

  TransferFrame frame = MakeTransferFrame(VcduHeader{1, spacecraft_, vcid, c.counter}, fhp, 0);
  std::memcpy(frame.data() + kZoneOffset, c.stream.data() + c.readPos, take);
  c.readPos += take;
  c.counter = (c.counter + 1) & 0xFFFFFF;
  return frame;
}

// An idle packet that runs into the next zone leaves bytes pending, so the loop makes one more
// frame; that zone is then exactly full and the loop ends.
std::vector<TransferFrame> Multiplexer::Flush(int vcid, ZonePadding padding) {
  std::vector<TransferFrame> frames;
  while (Pending(vcid) > 0) frames.push_back(NextFrame(vcid, padding));
  return frames;
}

void Multiplexer::SetCounter(int vcid, uint32_t counter) { channel(vcid).counter = counter & 0xFFFFFF; }

void Multiplexer::SkipCounter(int vcid, uint32_t frames) {
  Channel& c = channel(vcid);
  c.counter = (c.counter + frames) & 0xFFFFFF;
}

TransferFrame Multiplexer::FillFrame() {
  TransferFrame f = MakeFillFrame(fillCounter_, spacecraft_);
  fillCounter_ = (fillCounter_ + 1) & 0xFFFFFF;
  return f;
}

}  // namespace sim
