// The file layer on fuzzed slot-buffer contents whose packet CRCs are made
// valid, so that the header walk, the annotation naming, the Rice expansion
// and the EMWIN append are reached. A file written that is not an image is
// exactly its packets' user data: the first packet's after the transport
// header, then every further packet's.
//
// Input:
//   byte 0      options: bit 0 showIncomming, bit 1 showCompleted, bit 2 the
//               EMWIN ring is filled up to just before its end, bit 3 the
//               EMWIN byte totals start just below their 2^32 wrap
//   byte 1      files already handed over for the APID
//   bytes 2-3   APID (low 11 bits); the slot is byte 2 >> 3, modulo 15
//   then packets, each: byte 0 bits 7-6 sequence flags, bit 0 keep a wrong
//   CRC; bytes 1-2 the user-data length U; then U bytes (fewer if the
//   input ends: the packet then claims more than was gathered).
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/common/FuzzProcessor.h"
#include "simulator/Packetiser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  CGoesProcessor& p = fuzz::FreshProcessor();
  uint8_t options = data[0];
  p.showIncomming = options & 1;
  p.showCompleted = options & 2;
  if (options & 4) p.emwinReadPtr = p.emwinWritePtr = p.emwinDataEnd - 1 - data[1];
  if (options & 8) p.emwinBytesWritten = p.emwinBytesConsumed = 0xFFFFFF00u;
  uint16_t apid = static_cast<uint16_t>((data[2] << 8 | data[3]) & 0x7FF);
  int slot = (data[2] >> 3) % 15;
  p.apidFileCounter[apid] = data[1];

  uint8_t* begin = p.LRITFile[slot];
  uint8_t* w = begin;
  uint16_t sequenceCount = 0;
  std::vector<uint8_t> assembled;  // what the file's bytes must be, unless it is an image
  int starts = 0;                   // packets that start a file
  bool firstStarts = false;
  for (size_t pos = 4; pos + 3 <= size;) {
    uint8_t control = data[pos];
    size_t userLength = std::min<size_t>(data[pos + 1] << 8 | data[pos + 2], 65534);
    pos += 3;
    size_t taken = std::min(userLength, size - pos);
    size_t dataField = userLength + 2;
    w[0] = static_cast<uint8_t>(apid >> 8);
    w[1] = static_cast<uint8_t>(apid);
    w[2] = static_cast<uint8_t>((control & 0xC0) | (sequenceCount >> 8 & 0x3F));
    w[3] = static_cast<uint8_t>(sequenceCount++);
    w[4] = static_cast<uint8_t>((dataField - 1) >> 8);
    w[5] = static_cast<uint8_t>(dataField - 1);
    std::memcpy(w + 6, data + pos, taken);
    bool start = (control >> 6) == 1 || (control >> 6) == 3;
    if (start && w == begin) firstStarts = true;
    starts += start;
    if (!(start && taken < 10)) assembled.insert(assembled.end(), data + pos + (start ? 10 : 0), data + pos + taken);
    w += 6 + taken;
    pos += taken;
    if (taken == userLength) {
      uint16_t crc = sim::PacketCrc(w - taken, taken);
      if (control & 1) crc ^= 0x0100;
      w[0] = static_cast<uint8_t>(crc >> 8);
      w[1] = static_cast<uint8_t>(crc);
      w += 2;
    }
  }
  p.lritWritePtr[slot] = w;
  p.APIDindex = slot;
  p.currentApid = apid;
  p.slotApid[slot] = apid;
  p.ProcessLRITfile(static_cast<int>(w - begin));
  // Without a header walk nothing is expanded; with one, the file type it
  // read decides whether further packets were.
  bool plain = starts == 0 || (firstStarts && starts == 1 && p.fileTypeCode != 0);
  for (const fuzz::WrittenFile& f : fuzz::Written())
    if (!f.emwin && plain && f.bytes != assembled)
      fuzz::Fail("written file differs from its packets' user data: " + f.name);
  return 0;
}
