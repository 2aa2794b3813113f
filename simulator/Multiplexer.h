#pragma once
// Packs source packets into the 884-byte packet zones (M_PDUs) of virtual
// channels. Each channel is a byte stream of whole packets cut into zones
// one after the other, so packets and their headers split wherever a zone
// ends; the first header pointer of each frame is the zone offset of the
// first packet that begins in it (0x7FF when none does). Each channel keeps
// its own 24-bit frame counter.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "simulator/Packetiser.h"
#include "simulator/TransferFrame.h"

namespace sim {

// How the rest of a zone is filled when a channel has fewer than 884 bytes
// queued.
enum class ZonePadding {
  // An idle packet completes the zone. When fewer than 7 bytes are missing
  // (the smallest idle packet), the idle packet runs on through the whole
  // next zone.
  Idle,
  // Zero bytes, as some real downlinks send after a file's last packet. When
  // no packet begins in the frame, its first header pointer points at the
  // padding.
  Zeros,
};

class Multiplexer {
 public:
  explicit Multiplexer(int spacecraft = 0) : spacecraft_(spacecraft) {}

  void Queue(int vcid, const Packet& packet);
  void Queue(int vcid, const std::vector<Packet>& packets);
  // Bytes queued on the channel and not yet framed.
  size_t Pending(int vcid) const;

  // The channel's next frame; pads when fewer than 884 bytes are queued.
  TransferFrame NextFrame(int vcid, ZonePadding padding = ZonePadding::Idle);
  // Frames of the channel until nothing is queued.
  std::vector<TransferFrame> Flush(int vcid, ZonePadding padding = ZonePadding::Idle);

  // Frame counters: the next frame of the channel carries `counter`.
  void SetCounter(int vcid, uint32_t counter);
  uint32_t Counter(int vcid) { return channel(vcid).counter; }
  // A counter jump, as if `frames` frames of the channel were lost.
  void SkipCounter(int vcid, uint32_t frames);

  // A fill frame (VCID 63) with its own counter.
  TransferFrame FillFrame();

 private:
  struct Channel {
    std::vector<uint8_t> stream;
    size_t readPos = 0;
    std::deque<size_t> packetStarts;  // stream offsets of packets not yet framed
    uint32_t counter = 0;
  };
  Channel& channel(int vcid) { return channels_[vcid]; }

  int spacecraft_;
  std::map<int, Channel> channels_;
  uint32_t fillCounter_ = 0;
};

}  // namespace sim
