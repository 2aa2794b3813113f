#pragma once
// EMWIN packets as the broadcast carries them inside EMWIN-type LRIT files:
// a run of zero bytes, an 80-byte header "/PF<8.3 name>/PN <part>/PT <total>"
// followed by further fields (checksum, date) and blank padding, then 1024
// data bytes. The packets form one byte stream that the LRIT files carry in
// 836-byte pieces, paying no heed to packet boundaries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

constexpr size_t kEmwinHeaderBytes = 80;
constexpr size_t kEmwinDataBytes = 1024;
constexpr size_t kEmwinPieceBytes = 836;

// Header fields as text, so that tests can write odd numbers ("  7",
// twenty digits). The name is cut or blank-padded to 12 bytes; the whole
// header is blank-padded, or cut, to 80 bytes.
struct EmwinHeaderFields {
  std::string name;
  std::string part;
  std::string total;
  std::string rest = "/CS 00000/FR 00000/DL12/22/2026 07:30:00 PM";
};

Bytes EmwinHeader(const EmwinHeaderFields& fields);
Bytes EmwinHeader(const std::string& name, int part, int total);

// Zero run, header, then `data` cut or zero-padded to 1024 bytes.
Bytes EmwinPacket(const Bytes& header, const Bytes& data, size_t zeroRun = 6);
Bytes EmwinPacket(const std::string& name, int part, int total, const Bytes& data,
                  size_t zeroRun = 6);

// A bulletin's packets, one per 1024 bytes of content (the last one
// zero-padded; empty content still makes one part), back to back.
Bytes EmwinBulletin(const std::string& name, const Bytes& content, size_t zeroRun = 6);
// How the written bulletin reads: the content zero-padded to whole parts.
Bytes EmwinBulletinFile(const Bytes& content);

// Cuts a stream into 836-byte pieces, the last one zero-padded.
std::vector<Bytes> CutEmwinPieces(const Bytes& stream, size_t pieceBytes = kEmwinPieceBytes);

// `count` bytes of printable text that differ from part to part, so that a
// misplaced part shows.
Bytes EmwinText(size_t count, uint32_t seed = 1);

}  // namespace sim
