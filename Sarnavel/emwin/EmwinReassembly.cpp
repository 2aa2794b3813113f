// Packet search in the EMWIN stream and the bookkeeping of up to 50
// bulletins in progress. Parts stay in the ring until a bulletin is complete.
#include <cstdint>
#include <cstring>
#include <string>

#include "Sarnavel/emwin/EmwinHeader.h"
#include "Sarnavel/emwin/EmwinRing.h"
#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

// A packet starts after at least this many zero bytes.
constexpr int kZeroRunForPacket = 6;
// A header is handled once its data and the next packet's zero run are in.
constexpr uint32_t kBytesForHeader = emwin::kHeaderBytes + emwin::kDataBytes + kZeroRunForPacket;
// An active slot passed over this many times by new bulletins is given up.
constexpr int kMaxAge = 50;

// A bulletin's name as received: up to its 12 bytes.
std::string ReceivedName(const uint8_t* name) {
  const char* chars = reinterpret_cast<const char*>(name);
  return std::string(chars, strnlen(chars, emwin::kNameBytes));
}

// A slot's name as it may be printed.
std::string SlotName(const CGoesProcessor& p, int slot) { return EscapedName(ReceivedName(p.EmwinFileName[slot])); }

std::string PartsText(int32_t part, int32_t total) {
  return "part " + std::to_string(part) + " of " + std::to_string(total);
}

struct EmwinCursor {
  CGoesProcessor& p;

  uint32_t Unread() const { return p.emwinBytesWritten - p.emwinBytesConsumed; }
  uint8_t Byte() const { return *p.emwinReadPtr; }
  void PassOver() {
    if (++p.emwinReadPtr == p.emwinDataEnd) p.emwinReadPtr = p.EmwinData;
    ++p.emwinBytesConsumed;
  }
  void PassOver(uint32_t count) {
    p.emwinReadPtr = emwin::RingAdvance(p.EmwinData, p.emwinDataEnd, p.emwinReadPtr, count);
    p.emwinBytesConsumed += count;
  }

  // Counts zero bytes, then seeks the '/' after a run of six; returns true
  // when it stands on that '/'. A call that runs out of bytes keeps the run
  // count but not its place in the '/' seek: the next call starts by
  // counting again.
  bool FindHeader() {
    if (Unread() == 0) return false;
    for (;;) {
      uint8_t b = Byte();
      PassOver();
      // Saturating: a stream of nothing but zeros must not overflow the count.
      if (b != 0)
        p.emwinZeroRun = 0;
      else if (p.emwinZeroRun < INT32_MAX)
        ++p.emwinZeroRun;
      if (Unread() == 0) return false;
      if (p.emwinZeroRun >= kZeroRunForPacket) break;
    }
    while (Byte() != '/') {
      PassOver();
      if (Unread() == 0) return false;
    }
    p.emwinZeroRun = 0;
    return true;
  }
};

// Part 1 takes the first free slot. Busy slots passed on the way age; one
// that has waited too long is given up and taken over.
void StartBulletin(CGoesProcessor& p, const uint8_t* name, int32_t total) {
  int taken = -1;
  for (int s = 0; s < EMWIN_SLOT_COUNT; ++s) {
    if (!p.emwinSlot[s].active) {
      taken = s;
      break;
    }
    if (++p.emwinSlot[s].age > kMaxAge) {
      p.Print("TIMEOUT: File %s has missing portions: Discard File \n", SlotName(p, s).c_str());
      p.CountFileNotWritten(p.settings.emwinFolder, ReceivedName(p.EmwinFileName[s]), Sarnavel::LossCause::Incomplete,
                            "timed out after " + PartsText(p.emwinSlot[s].lastPart, p.emwinSlot[s].totalParts));
      taken = s;
      break;
    }
  }
  if (taken < 0) {
    // Every slot busy: the bulletin is not collected.
    p.CountFileNotWritten(p.settings.emwinFolder, ReceivedName(name), Sarnavel::LossCause::NoFreeSlot);
    return;
  }
  EmwinSlotState& slot = p.emwinSlot[taken];
  slot = EmwinSlotState{1, 1, total, 0};
  ++p.stats.emwinParts;
  std::memcpy(p.EmwinFileName[taken], name, emwin::kNameBytes);
  p.emwinSlotNamed[taken] = true;
  p.emwinPartData[0][taken] = p.emwinReadPtr;
  if (slot.totalParts == 1) {
    p.EmwinDisplay(taken);
    slot.active = 0;
    slot.age = 0;
  }
}

// A continuation belongs to the first slot that carries its name, even a
// free one (whose bulletin was lost or written): then it is ignored.
void ContinueBulletin(CGoesProcessor& p, const uint8_t* name, int32_t part) {
  int s = 0;
  while (s < EMWIN_SLOT_COUNT &&
         !(p.emwinSlotNamed[s] && std::memcmp(p.EmwinFileName[s], name, emwin::kNameBytes) == 0))
    ++s;
  if (s == EMWIN_SLOT_COUNT || !p.emwinSlot[s].active) return;
  EmwinSlotState& slot = p.emwinSlot[s];
  if (part != slot.lastPart + 1 || part > EMWIN_MAX_PARTS) {
    p.Print("LOST Portion of File: File %s has missing portions\n", SlotName(p, s).c_str());
    p.Print("\t\t Last Part: %i of %i\n", slot.lastPart, slot.totalParts);
    p.Print("\t\t Current Part: %i of %i\n", part, slot.totalParts);
    p.CountFileNotWritten(p.settings.emwinFolder, ReceivedName(name), Sarnavel::LossCause::Incomplete,
                          PartsText(part, slot.totalParts) + " after " + PartsText(slot.lastPart, slot.totalParts));
    slot.active = 0;
    slot.age = 0;
    return;
  }
  p.emwinPartData[part - 1][s] = p.emwinReadPtr;
  ++p.stats.emwinParts;
  slot.lastPart = part;
  if (part == slot.totalParts) {
    p.EmwinDisplay(s);
    slot.active = 0;
    slot.age = 0;
  }
}

}  // namespace

void CGoesProcessor::ProcessEMWINfile() {
  if (!EmwinData) return;
  EmwinCursor cursor{*this};
  if (!emwinHeaderFound) {
    if (!cursor.FindHeader()) return;
    emwinHeaderFound = 1;
  }

  if (cursor.Unread() < kBytesForHeader) return;
  uint8_t header[emwin::kHeaderBytes];
  emwin::RingRead(EmwinData, emwinDataEnd, emwinReadPtr, header, sizeof header);
  if (!emwin::HasFileMarker(header)) {
    // The '/' is not passed over here; the search passes it next time.
    emwinHeaderFound = 0;
    return;
  }
  // A packet across a place where stream pieces were lost holds bytes of
  // two packets: it is passed over like one never received.
  if (EmwinSpanCrossesGap(emwinBytesConsumed, emwin::kHeaderBytes + emwin::kDataBytes)) {
    emwinHeaderFound = 0;
    return;
  }
  cursor.PassOver(emwin::kHeaderBytes);  // now on the packet's data

  const uint8_t* name = header + emwin::kNameOffset;
  emwin::PartNumbers numbers;
  if (!emwin::ReadPartNumbers(header, numbers)) {
    // The header stays found: the next call reads this packet's data as a
    // header, which its marker check normally rejects.
    Print("EMWIN Header is Corrupted\n");
    return;
  }
  emwinHeaderFound = 0;

  if (numbers.part == 1)
    StartBulletin(*this, name, numbers.total);
  else
    ContinueBulletin(*this, name, numbers.part);
}
