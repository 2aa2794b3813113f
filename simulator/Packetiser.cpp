/*
 * Builds packets byte by byte and cuts files into them. File only decides where to cut; Pieces
 * adds the transport header, picks the sequence flags by position and passes each piece through
 * Next to MakePacket. The sequence count and file counter live in the Packetiser and carry on from
 * one file to the next, so the packets of one APID should come from one object and be sent in the
 * order they were made.
 */
#include "simulator/Packetiser.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

// Works from the highest bit down with polynomial 0x1021. Empty input returns the preset, 0xFFFF.
uint16_t PacketCrc(const uint8_t* data, size_t length) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < length; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int b = 0; b < 8; ++b)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

Packet MakePacket(uint16_t apid, SequenceFlags flags, uint16_t sequenceCount,
                  const std::vector<uint8_t>& userData) {
  // The two CRC bytes count towards the data field, which leaves at most 65,534 bytes of user
  // data.
  size_t dataField = userData.size() + 2;
  if (dataField > kMaxPacketDataField) throw std::length_error("packet data field over 65,536 bytes");
  Packet p;
  p.reserve(kPacketHeaderBytes + dataField);
  p.push_back(static_cast<uint8_t>((apid >> 8) & 0x07));
  p.push_back(static_cast<uint8_t>(apid));
  p.push_back(static_cast<uint8_t>((flags << 6) | ((sequenceCount >> 8) & 0x3F)));
  p.push_back(static_cast<uint8_t>(sequenceCount));
  // The length field holds the size minus one, so 100 user bytes are stated as 101 and the maximum
  // of 65,536 still fits in 16 bits.
  p.push_back(static_cast<uint8_t>((dataField - 1) >> 8));
  p.push_back(static_cast<uint8_t>(dataField - 1));
  p.insert(p.end(), userData.begin(), userData.end());
  uint16_t crc = PacketCrc(userData.data(), userData.size());
  p.push_back(static_cast<uint8_t>(crc >> 8));
  p.push_back(static_cast<uint8_t>(crc));
  return p;
}

// The lower limit keeps the data field at one byte or more, since the length field cannot express
// zero. No CRC is computed, and the sequence count stays 0.
Packet MakeIdlePacket(size_t totalBytes) {
  if (totalBytes < kPacketHeaderBytes + 1 || totalBytes > kPacketHeaderBytes + kMaxPacketDataField)
    throw std::length_error("idle packet size out of range");
  size_t dataField = totalBytes - kPacketHeaderBytes;
  Packet p(totalBytes, 0);
  p[0] = static_cast<uint8_t>(kIdleApid >> 8);
  p[1] = static_cast<uint8_t>(kIdleApid & 0xFF);
  p[2] = static_cast<uint8_t>(kUnsegmented << 6);
  p[4] = static_cast<uint8_t>((dataField - 1) >> 8);
  p[5] = static_cast<uint8_t>(dataField - 1);
  return p;
}

std::vector<uint8_t> TransportHeader(uint16_t fileCounter, uint64_t fileBytes) {
  std::vector<uint8_t> h;
  h.push_back(static_cast<uint8_t>(fileCounter >> 8));
  h.push_back(static_cast<uint8_t>(fileCounter));
  uint64_t bits = fileBytes * 8;
  for (int i = 7; i >= 0; --i) h.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  return h;
}

Packet Packetiser::Next(SequenceFlags flags, const std::vector<uint8_t>& userData) {
  Packet p = MakePacket(apid_, flags, sequenceCount_, userData);
  // The count advances only once the packet exists, so a MakePacket that throws uses up no number.
  // After 16,383 it returns to 0.
  sequenceCount_ = (sequenceCount_ + 1) & 0x3FFF;
  return p;
}

std::vector<Packet> Packetiser::File(const std::vector<uint8_t>& fileBytes, size_t maxUserData,
                                     size_t firstPacketMin) {
  if (maxUserData <= kTransportHeaderBytes) throw std::invalid_argument("packets too small");
  // The transport header takes 10 bytes of the first packet. With a maximum of 2,000 and no larger
  // minimum, a 5,000-byte file is cut into 1,990, 2,000 and 1,010 bytes.
  size_t first = std::max(maxUserData - kTransportHeaderBytes, firstPacketMin);
  // A short or empty file gives a single piece, so even an empty file yields one packet.
  first = std::min(first, fileBytes.size());
  std::vector<std::vector<uint8_t>> pieces;
  pieces.emplace_back(fileBytes.begin(), fileBytes.begin() + static_cast<ptrdiff_t>(first));
  for (size_t at = first; at < fileBytes.size(); at += maxUserData) {
    size_t n = std::min(maxUserData, fileBytes.size() - at);
    pieces.emplace_back(fileBytes.begin() + static_cast<ptrdiff_t>(at),
                        fileBytes.begin() + static_cast<ptrdiff_t>(at + n));
  }
  return Pieces(pieces, fileBytes.size());
}

std::vector<Packet> Packetiser::Pieces(const std::vector<std::vector<uint8_t>>& pieces,
                                       uint64_t announcedFileBytes) {
  std::vector<Packet> packets;
  // No pieces means no packets, and the file counter is left untouched.
  if (pieces.empty()) return packets;
  std::vector<uint8_t> first = TransportHeader(fileCounter_++, announcedFileBytes);
  first.insert(first.end(), pieces[0].begin(), pieces[0].end());
  if (pieces.size() == 1) {
    packets.push_back(Next(kUnsegmented, first));
    return packets;
  }
  packets.push_back(Next(kFirstSegment, first));
  // Only the final piece is flagged as last, so two pieces become a first and a last segment with
  // no continuation between them.
  for (size_t i = 1; i < pieces.size(); ++i)
    packets.push_back(Next(i + 1 == pieces.size() ? kLastSegment : kContinuationSegment, pieces[i]));
  return packets;
}

}  // namespace sim
