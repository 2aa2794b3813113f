// Packet extraction: follows each virtual channel's stream of source packets
// through the packet zones of its frames, joins packets (and packet headers)
// that run across frames, and gathers the packets of each LRIT file in the
// slot buffer owned by its APID until the file's last packet hands it over.
//
// The first header pointer of a frame is trusted over the channel's own
// expectation: whatever continues from the channel's previous frame must end
// exactly there, otherwise it is abandoned like a continuity gap. This keeps
// zero padding and damaged counts from ever reaching a slot buffer, and keeps
// every read and append inside the packet zone.
#include <cstring>
#include <string>

#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr int kZoneStart = 8;
constexpr uint32_t kZoneBytes = 884;
constexpr int kHeaderBytes = 6;
// Slots from this one up take no data, although their buffers exist.
constexpr int kFirstRefusedSlot = 15;
// Slots without a buffer.
constexpr int kFirstUnbufferedSlot = SLOT_BUFFER_COUNT;
// packetBytesLeft entry that records the remainder of a packet passed over.
// It is shared by all channels, so nothing relies on it: the next first
// header pointer says where that channel's packets resume.
constexpr int kPassedOverRemainder = NO_CONTINUATION;

constexpr char kContinuationRefused[] = "TMP Buffer Overload or invalid APIDindex=%i \n";
constexpr char kLoopRefused[] = "\n\n TMP Buffer Overload or invalid APIDindex=%i \n\n";

bool EndsFile(int sequenceFlags) { return sequenceFlags == 2 || sequenceFlags == 3; }
bool BeginsFile(int sequenceFlags) { return sequenceFlags == 1 || sequenceFlags == 3; }

uint16_t FirstHeaderPointer(const uint8_t* frame) {
  uint16_t fhp = static_cast<uint16_t>(((frame[6] & 0x07) << 8) | frame[7]);
  // A pointer beyond the zone cannot name a packet start: no packet begins.
  return fhp >= kZoneBytes ? NO_CONTINUATION : fhp;
}

void ResetChannel(VcPacketState& e) {
  e.headerComplete = 0;
  e.packetContinues = 0;
  e.fileSlot = NO_FILE_SLOT;
  e.continuationSlot = NO_CONTINUATION;
  e.sequenceFlags = 0;
  e.headerBytesHeld = 0;
  e.packetLength = 0;
  e.apid = 0;
}

// A file given up before its last packet came: told, with the default name
// of its APID (its header records are not read before it is whole).
void ReportAbandoned(CGoesProcessor& p, int slot) {
  if (slot < 0 || slot >= kFirstRefusedSlot || p.slotApid[slot] == FREE_SLOT) return;
  if (p.lritWritePtr[slot] == p.LRITFile[slot] || p.slotLossReported[slot]) return;
  const uint16_t apid = p.slotApid[slot];
  p.ReportFileNotWritten(p.settings.lritFolder,
                         "LRIT" + std::to_string(apid) + "_" +
                             std::to_string(static_cast<int8_t>(p.apidFileCounter[apid])),
                         Sarnavel::LossCause::Incomplete);
}

// What continues on the channel is lost: the file in its slot can no longer
// be whole, so the slot is freed with it.
void AbandonChannel(CGoesProcessor& p, VcPacketState& e) {
  if (e.fileSlot >= 0 && e.fileSlot < SLOT_COUNT) {
    ReportAbandoned(p, e.fileSlot);
    p.slotApid[e.fileSlot] = FREE_SLOT;
  }
  ResetChannel(e);
}

// A frame of the channel is lost: every file being gathered from the
// channel may have lost packets there, not only the one it was filling
// (several APIDs may take turns on one channel), so each one's slot is
// freed. Appending a later packet to such a file would make it wrong
// although each of its packets passes its CRC.
void AbandonChannelFiles(CGoesProcessor& p, VcPacketState& e, int vcid) {
  for (int s = 0; s < SLOT_COUNT; ++s)
    if (p.slotApid[s] != FREE_SLOT && p.slotChannel[s] == vcid) {
      ReportAbandoned(p, s);
      p.slotApid[s] = FREE_SLOT;
    }
  AbandonChannel(p, e);
}

// No channel may keep a slot it no longer fills: a later gap there would
// free the slot under whichever file has taken it since.
void ForgetSlot(CGoesProcessor& p, int slot) {
  for (VcPacketState& vc : p.vcState)
    if (vc.fileSlot == slot) vc.fileSlot = NO_FILE_SLOT;
}

// The file of the packet just read gets no slot to be gathered in.
void ReportNoSlot(CGoesProcessor& p) {
  p.ReportFileNotWritten(p.settings.lritFolder, p.DefaultLritName(), Sarnavel::LossCause::NoFreeSlot);
}

// A refused append loses the slot's file: told once, at the first refusal.
void ReportRefusedAppend(CGoesProcessor& p, int slot, int headerBytes) {
  if (slot < 0 || slot >= kFirstRefusedSlot) {
    // Every packet of such a file is refused; its first one tells.
    if (headerBytes == kHeaderBytes && BeginsFile(p.curSequenceFlags)) ReportNoSlot(p);
    return;
  }
  if (p.slotLossReported[slot]) return;
  p.slotLossReported[slot] = true;
  p.ReportFileNotWritten(p.settings.lritFolder, p.DefaultLritName(), Sarnavel::LossCause::BufferOverload);
}

// Appends `headerBytes` of packetHeader (0 or 6) and then `dataBytes` from
// `data` to the slot, or refuses with `refusal`. The slot number is checked
// before any per-slot array is indexed.
bool AppendToSlot(CGoesProcessor& p, int slot, int headerBytes, const uint8_t* data,
                  uint32_t dataBytes, const char* refusal) {
  uint64_t k = static_cast<uint64_t>(headerBytes) + dataBytes;
  bool refused = slot < 0 || slot >= kFirstRefusedSlot ||
                 static_cast<uint64_t>(LRIT_FILE_BUFFER_SIZE - (p.lritWritePtr[slot] - p.LRITFile[slot])) < k;
  if (refused) {
    p.Print(refusal, slot);
    ReportRefusedAppend(p, slot, headerBytes);
    return false;
  }
  if (p.lritWritePtr[slot] == p.LRITFile[slot]) p.slotLossReported[slot] = false;
  std::memcpy(p.lritWritePtr[slot], p.packetHeader, static_cast<size_t>(headerBytes));
  std::memcpy(p.lritWritePtr[slot] + headerBytes, data, dataBytes);
  p.lritWritePtr[slot] += k;
  return true;
}

void HandOver(CGoesProcessor& p, int slot) {
  p.APIDindex = slot;
  p.ProcessLRITfile(static_cast<int>(p.lritWritePtr[slot] - p.LRITFile[slot]));
  p.EmptySlotBuffer(slot);
  p.slotApid[slot] = FREE_SLOT;
  p.apidFileCounter[p.currentApid] += 1;
  ForgetSlot(p, slot);
}

enum class Header {
  Incomplete,  // held for the channel's next frame
  Idle,
  NoSlot,      // its APID owns no slot and it does not begin a file
  Unbuffered,  // its slot has no buffer
  Slot,        // APIDindex is its slot
};

Header ReadHeader(CGoesProcessor& p, VcPacketState& e) {
  int found = p.GetLritPacketHeader();
  if (!e.headerComplete) return Header::Incomplete;
  if (p.currentApid == IDLE_APID) return Header::Idle;
  if (found) return Header::Slot;
  if (p.APIDindex == NO_FILE_SLOT) return Header::NoSlot;
  // Only a packet that begins a file is given a slot without a buffer.
  ReportNoSlot(p);
  return Header::Unbuffered;
}

// Skips a packet that goes to no slot (idle, or of an APID without one).
// Returns true when more of the zone is to be read.
bool PassOver(CGoesProcessor& p, VcPacketState& e, uint32_t length) {
  if (length < p.zoneBytesLeft) {
    p.zoneOffset += static_cast<int32_t>(length);
    p.zoneBytesLeft -= length;
    return true;
  }
  if (length == p.zoneBytesLeft) {
    e.packetContinues = 0;
  } else {
    e.packetContinues = 1;
    e.continuationSlot = NO_CONTINUATION;
    p.packetBytesLeft[kPassedOverRemainder] = length - p.zoneBytesLeft;
  }
  p.zoneOffset += static_cast<int32_t>(p.zoneBytesLeft);
  p.zoneBytesLeft = 0;
  return false;
}

// The packets that begin in the zone from zoneOffset on.
void PacketLoop(CGoesProcessor& p, VcPacketState& e) {
  for (;;) {
    Header h = ReadHeader(p, e);
    if (h == Header::Incomplete || h == Header::Unbuffered) return;
    if (h == Header::Idle || h == Header::NoSlot) {
      if (!PassOver(p, e, p.packetLength)) return;
      continue;
    }
    int slot = p.APIDindex;
    if (slot >= SLOT_COUNT) {  // no slot was free
      p.Print(kLoopRefused, slot);
      ReportNoSlot(p);
      e.packetContinues = 0;
      e.continuationSlot = NO_CONTINUATION;
      return;
    }
    uint32_t n;
    if (p.packetBytesLeft[slot] <= p.zoneBytesLeft) {
      n = p.packetBytesLeft[slot];
      e.packetContinues = 0;
    } else {
      n = p.zoneBytesLeft;
      p.packetBytesLeft[slot] -= n;
      p.curContinuationSlot = e.continuationSlot = slot;
      e.packetContinues = 1;
    }
    if (!AppendToSlot(p, slot, kHeaderBytes, p.rsDataFrame + p.zoneOffset, n, kLoopRefused)) return;
    p.zoneBytesLeft -= n;
    p.zoneOffset += static_cast<int32_t>(n);
    if (e.packetContinues) return;
    if (EndsFile(p.curSequenceFlags)) HandOver(p, slot);
    if (p.zoneBytesLeft == 0) return;
  }
}

// A frame in which no packet begins: at most the continuation of the
// channel's current packet.
void ContinuationOnlyFrame(CGoesProcessor& p, VcPacketState& e) {
  bool headerHeld = p.curHeaderComplete == 0 && p.curPacketContinues == 1;
  // A header still being gathered continues even though no packet does:
  // dropping it would leave a hole in its file that no packet CRC shows.
  if (p.curContinuationSlot == NO_CONTINUATION && !headerHeld) {
    ResetChannel(e);
    return;
  }
  int withHeader = 0;
  if (headerHeld) {
    switch (ReadHeader(p, e)) {
      case Header::Incomplete:
      case Header::Unbuffered:
        return;
      case Header::Idle:
      case Header::NoSlot:
        if (p.packetLength < p.zoneBytesLeft) {
          // It would end where no packet begins: nothing can follow it.
          e.packetContinues = 0;
          e.continuationSlot = NO_CONTINUATION;
          return;
        }
        PassOver(p, e, p.packetLength);
        return;
      case Header::Slot:
        p.curContinuationSlot = e.continuationSlot = p.APIDindex;
        withHeader = kHeaderBytes;
        break;
    }
  }
  if (!p.curPacketContinues) return;
  int slot = p.curContinuationSlot;
  p.APIDindex = slot;
  uint32_t n = p.zoneBytesLeft;
  if (slot < 0 || slot >= SLOT_COUNT) {
    p.Print(kContinuationRefused, slot);
    ReportRefusedAppend(p, slot, withHeader);
    return;
  }
  // The packet would end inside a frame in which no packet begins.
  if (p.packetBytesLeft[slot] < n) return;
  if (!AppendToSlot(p, slot, withHeader, p.rsDataFrame + p.zoneOffset, n, kContinuationRefused))
    return;
  p.packetBytesLeft[slot] -= n;
}

// The continuation of the channel's current packet in a frame in which a
// packet begins at `fhp`. It must end exactly there; what would end anywhere
// else is abandoned with the channel's file. Returns false when the frame's
// packet handling ends.
bool ContinueUpTo(CGoesProcessor& p, VcPacketState& e, uint32_t fhp) {
  int withHeader = 0;
  bool toSlot = p.curContinuationSlot != NO_CONTINUATION;
  if (p.curHeaderComplete == 0) {
    if (kHeaderBytes - static_cast<uint32_t>(e.headerBytesHeld) > fhp) {
      AbandonChannel(p, e);
      return true;
    }
    switch (ReadHeader(p, e)) {
      case Header::Incomplete:
      case Header::Unbuffered:
        return false;
      case Header::Idle:
      case Header::NoSlot:
        toSlot = false;
        break;
      case Header::Slot:
        p.curContinuationSlot = p.APIDindex;
        withHeader = kHeaderBytes;
        toSlot = true;
        break;
    }
  }
  if (!toSlot) {
    // The rest of a packet passed over: nothing of it is kept.
    e.packetContinues = 0;
    e.continuationSlot = NO_CONTINUATION;
    return true;
  }
  int slot = p.curContinuationSlot;
  p.APIDindex = slot;
  uint32_t rest = slot < SLOT_COUNT ? p.packetBytesLeft[slot] : 0;
  if (static_cast<uint32_t>(p.zoneOffset - kZoneStart) + rest != fhp) {
    AbandonChannel(p, e);
    return true;
  }
  if (!AppendToSlot(p, slot, withHeader, p.rsDataFrame + p.zoneOffset, rest, kContinuationRefused))
    return false;
  e.packetContinues = 0;
  if (EndsFile(p.curSequenceFlags)) HandOver(p, slot);
  return true;
}

// A frame in which a packet begins at `fhp`.
void PacketStartFrame(CGoesProcessor& p, VcPacketState& e, uint32_t fhp) {
  if (p.curPacketContinues && !ContinueUpTo(p, e, fhp)) return;
  p.zoneOffset = kZoneStart + static_cast<int32_t>(fhp);
  p.zoneBytesLeft = kZoneBytes - fhp;
  e.headerBytesHeld = 0;
  PacketLoop(p, e);
}

}  // namespace

int CGoesProcessor::GetLritPacketHeader() {
  VcPacketState& e = vcState[currentVcid];
  uint8_t* assembly = headerAssembly[currentVcid];
  headerByteIndex = e.headerBytesHeld;
  while (headerByteIndex < kHeaderBytes) {
    if (zoneBytesLeft == 0) {  // nothing to read: hold what there is
      e.headerBytesHeld = headerByteIndex;
      e.headerComplete = 0;
      e.packetContinues = 1;
      return 0;
    }
    assembly[headerByteIndex] = rsDataFrame[zoneOffset];
    zoneOffset += 1;
    zoneBytesLeft -= 1;
    if (zoneBytesLeft == 0) {
      e.headerBytesHeld = headerByteIndex + 1;
      e.headerComplete = 0;
      e.packetContinues = 1;
      return 0;
    }
    headerByteIndex += 1;
  }
  std::memcpy(packetHeader, assembly, kHeaderBytes);
  e.headerBytesHeld = 0;

  currentApid = static_cast<uint16_t>(((packetHeader[0] << 8) | packetHeader[1]) & 0x7FF);
  int flags = packetHeader[2] >> 6;
  curSequenceFlags = static_cast<int8_t>(flags);
  e.sequenceFlags = flags;
  e.apid = currentApid;
  packetLength = ((static_cast<uint32_t>(packetHeader[4]) << 8) | packetHeader[5]) + 1;
  e.packetLength = static_cast<int32_t>(packetLength);
  e.headerComplete = 1;

  if (currentApid == IDLE_APID) return 1;

  bool beginsFile = flags == 1 || flags == 3;
  for (int s = 0; s < SLOT_COUNT; ++s) {
    if (slotApid[s] != currentApid) continue;
    if (!beginsFile) {
      packetBytesLeft[s] = packetLength;
      e.fileSlot = s;
      APIDindex = s;
      return 1;
    }
    // A new file of an APID that still owns a slot: the fragment there can
    // never be completed, and must not be written in front of the new file.
    ReportAbandoned(*this, s);
    slotApid[s] = FREE_SLOT;
    if (s < kFirstUnbufferedSlot) EmptySlotBuffer(s);
    ForgetSlot(*this, s);
    break;
  }
  // From here on the packet gets no slot to continue into: the channel must
  // not keep the previous packet's continuation.
  if (!beginsFile) {
    APIDindex = NO_FILE_SLOT;
    e.packetContinues = 0;
    e.continuationSlot = NO_CONTINUATION;
    return 0;
  }
  for (int s = 0; s < SLOT_COUNT; ++s) {
    if (slotApid[s] != FREE_SLOT) continue;
    slotApid[s] = currentApid;
    slotChannel[s] = static_cast<uint8_t>(currentVcid);
    packetBytesLeft[s] = packetLength;
    e.fileSlot = s;
    APIDindex = s;
    if (s >= kFirstUnbufferedSlot) {
      e.packetContinues = 0;
      e.continuationSlot = NO_CONTINUATION;
      return 0;
    }
    EmptySlotBuffer(s);
    return 1;
  }
  APIDindex = SLOT_COUNT;
  return 1;
}

void CGoesProcessor::ExtractPackets() {
  currentVcid &= VC_COUNT - 1;
  VcPacketState& e = vcState[currentVcid];

  // A counter of 0 is a counter like any other: a channel whose frames
  // start at 0 must not have the gap after its first frame passed over,
  // which would join packets across the lost frame into a wrong file.
  if (!channelFrameSeen[currentVcid]) {
    channelFrameSeen[currentVcid] = true;
  } else if (vcduCounter != static_cast<uint32_t>(e.channelCounter) + 1) {
    AbandonChannelFiles(*this, e, currentVcid);
  }
  e.channelCounter = static_cast<int32_t>(vcduCounter);

  curHeaderComplete = e.headerComplete;
  curPacketContinues = e.packetContinues;
  APIDindex = e.fileSlot;
  curContinuationSlot = e.continuationSlot;
  curSequenceFlags = static_cast<int8_t>(e.sequenceFlags);
  currentApid = static_cast<uint16_t>(e.apid);
  zoneOffset = kZoneStart;
  zoneBytesLeft = kZoneBytes;

  uint16_t fhp = FirstHeaderPointer(rsDataFrame);
  if (fhp == NO_CONTINUATION)
    ContinuationOnlyFrame(*this, e);
  else
    PacketStartFrame(*this, e, fhp);
}
