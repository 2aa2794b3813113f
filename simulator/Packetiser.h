#pragma once
// CCSDS source packets as the LRIT transport layer sends them: a 6-byte
// primary header, the user data, then a CRC-16 (CCITT, preset ones) over the
// user data. A file's first packet starts its user data with the 10-byte
// transport header (file counter, file length in bits).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

using Packet = std::vector<uint8_t>;

// Sequence flags of the primary header.
enum SequenceFlags : uint8_t {
  kContinuationSegment = 0,
  kFirstSegment = 1,
  kLastSegment = 2,
  kUnsegmented = 3,
};

constexpr uint16_t kIdleApid = 0x7FF;
constexpr size_t kPacketHeaderBytes = 6;
constexpr size_t kTransportHeaderBytes = 10;
constexpr size_t kMaxPacketDataField = 65536;

// CRC-16/CCITT with preset ones, no final XOR, computed bit by bit.
uint16_t PacketCrc(const uint8_t* data, size_t length);

// One packet: header, `userData`, CRC. The data field is userData + 2 bytes
// (at most 65,536).
Packet MakePacket(uint16_t apid, SequenceFlags flags, uint16_t sequenceCount,
                  const std::vector<uint8_t>& userData);
// An idle packet (APID 0x7FF) of `totalBytes` bytes (7 to 65,542), data zero.
Packet MakeIdlePacket(size_t totalBytes);
// The 10-byte transport header.
std::vector<uint8_t> TransportHeader(uint16_t fileCounter, uint64_t fileBytes);

// Cuts files into packets of one APID, counting sequence numbers (14 bits)
// and files.
class Packetiser {
 public:
  explicit Packetiser(uint16_t apid, uint16_t firstSequenceCount = 0)
      : apid_(apid), sequenceCount_(firstSequenceCount & 0x3FFF) {}

  // The packets of one file. Every packet's user data is at most
  // `maxUserData` bytes, except that the first packet always holds the
  // transport header and the first `firstPacketMin` file bytes (pass the
  // header length so that all header records lie in the first packet, as
  // the receiver expects). A file that fits in one packet is unsegmented.
  std::vector<Packet> File(const std::vector<uint8_t>& fileBytes, size_t maxUserData = 8190,
                           size_t firstPacketMin = 0);
  // The packets of one file from given pieces of user data: the first piece
  // is the first packet's user data after the transport header (added
  // here), the others are the further packets' user data as they stand
  // (e.g. Rice-compressed lines).
  std::vector<Packet> Pieces(const std::vector<std::vector<uint8_t>>& pieces,
                             uint64_t announcedFileBytes = 0);

  uint16_t apid() const { return apid_; }

 private:
  Packet Next(SequenceFlags flags, const std::vector<uint8_t>& userData);

  uint16_t apid_;
  uint16_t sequenceCount_;
  uint16_t fileCounter_ = 0;
};

}  // namespace sim
