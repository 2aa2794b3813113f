/*
 * Builds EMWIN data from the inside out: header text, packet, then a bulletin whose packets are
 * joined into a stream that can be cut into pieces. EmwinBulletin first pads its content through
 * EmwinBulletinFile, so its slices are full data blocks and join up to the same bytes that
 * function returns. The functions keep no state between calls.
 */
#include "simulator/EmwinBuilder.h"

#include <algorithm>

namespace sim {

Bytes EmwinHeader(const EmwinHeaderFields& fields) {
  std::string name = fields.name;
  name.resize(12, ' ');
  std::string text = "/PF" + name + "/PN " + fields.part + "/PT " + fields.total + fields.rest;
  text.resize(kEmwinHeaderBytes, ' ');
  return Bytes(text.begin(), text.end());
}

Bytes EmwinHeader(const std::string& name, int part, int total) {
  auto field = [](int value) {
    std::string s = std::to_string(value);
    // A longer number stays whole, since resize would cut it; it moves the later fields to the
    // right.
    if (s.size() < 5) s.resize(5, ' ');
    return s;
  };
  return EmwinHeader(EmwinHeaderFields{name, field(part), field(total)});
}

Bytes EmwinPacket(const Bytes& header, const Bytes& data, size_t zeroRun) {
  Bytes packet(zeroRun, 0);
  packet.insert(packet.end(), header.begin(), header.end());
  Bytes block = data;
  block.resize(kEmwinDataBytes, 0);
  packet.insert(packet.end(), block.begin(), block.end());
  return packet;
}

Bytes EmwinPacket(const std::string& name, int part, int total, const Bytes& data,
                  size_t zeroRun) {
  return EmwinPacket(EmwinHeader(name, part, total), data, zeroRun);
}

Bytes EmwinBulletinFile(const Bytes& content) {
  // Rounds up: 1025 bytes make 2 parts, and the file grows to 2048 bytes.
  size_t parts = std::max<size_t>(1, (content.size() + kEmwinDataBytes - 1) / kEmwinDataBytes);
  Bytes file = content;
  file.resize(parts * kEmwinDataBytes, 0);
  return file;
}

Bytes EmwinBulletin(const std::string& name, const Bytes& content, size_t zeroRun) {
  Bytes file = EmwinBulletinFile(content);
  int parts = static_cast<int>(file.size() / kEmwinDataBytes);
  Bytes stream;
  for (int p = 0; p < parts; ++p) {
    auto from = file.begin() + static_cast<std::ptrdiff_t>(p * kEmwinDataBytes);
    // Part numbers start at 1, while p counts from 0.
    Bytes packet = EmwinPacket(name, p + 1, parts, Bytes(from, from + kEmwinDataBytes), zeroRun);
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  return stream;
}

std::vector<Bytes> CutEmwinPieces(const Bytes& stream, size_t pieceBytes) {
  std::vector<Bytes> pieces;
  // pieceBytes must not be 0, as it is the loop's step. A stream of 2220 bytes gives three pieces
  // of 836, the last with 548 stream bytes and 288 zeros.
  for (size_t at = 0; at < stream.size(); at += pieceBytes) {
    size_t n = std::min(pieceBytes, stream.size() - at);
    Bytes piece(stream.begin() + static_cast<std::ptrdiff_t>(at),
                stream.begin() + static_cast<std::ptrdiff_t>(at + n));
    piece.resize(pieceBytes, 0);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

Bytes EmwinText(size_t count, uint32_t seed) {
  Bytes text(count);
  uint32_t state = seed * 2654435761u + 1;
  for (size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    // Takes the upper half of the state because the low bits of such a generator repeat after
    // short periods.
    text[i] = static_cast<uint8_t>('A' + (state >> 16) % 26);
  }
  return text;
}

}  // namespace sim
