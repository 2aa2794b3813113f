// Checks the packets of a completed LRIT file and assembles the file in
// FileBuffer: header records and data, without transport header or CRCs,
// Rice-compressed image packets expanded, EMWIN data passed on.
#include <array>
#include <cstring>
#include <memory>

#include "Sarnavel/lrit/HeaderRecords.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

constexpr int kPacketHeaderBytes = 6;
constexpr int kTransportHeaderBytes = 10;
constexpr int kCrcBytes = 2;
constexpr int kEmwinBytesPerFile = 836;
constexpr int kEmwinFileType = 214;
constexpr int kRiceCompression = 1;
constexpr int kImageFileType = 0;

// Table k: the register after byte b followed by k zero bytes, from 0.
// Eight bytes then take eight independent look-ups instead of a chain of
// eight dependent ones.
using CrcTables = std::array<std::array<uint16_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (int i = 0; i < 256; ++i) {
    uint16_t r = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b) r = static_cast<uint16_t>((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
    tables[0][static_cast<size_t>(i)] = r;
  }
  for (size_t k = 1; k < 8; ++k)
    for (size_t i = 0; i < 256; ++i) {
      const uint16_t r = tables[k - 1][i];
      tables[k][i] = static_cast<uint16_t>(tables[0][r >> 8] ^ (r << 8));
    }
  return tables;
}

constexpr CrcTables crcTables = MakeCrcTables();
static_assert(crcTables[0][1] == 0x1021 && crcTables[0][255] == 0x1EF0);

// Appends to FileBuffer, measuring the room against what is appended.
class Assembly {
 public:
  explicit Assembly(CGoesProcessor& p) : p_(p) {}
  bool Fits(int64_t bytes) const { return FILE_BUFFER_SIZE - static_cast<int64_t>(p_.fileBufferLength) >= bytes; }
  void Append(const uint8_t* data, int64_t bytes) {
    std::memcpy(p_.FileBuffer + p_.fileBufferLength, data, static_cast<size_t>(bytes));
    p_.fileBufferLength += static_cast<int32_t>(bytes);
  }

 private:
  CGoesProcessor& p_;
};

}  // namespace

uint16_t CGoesProcessor::CRC(const uint8_t* buf, int length) {
  const auto& t = crcTables;
  uint16_t reg = 0xFFFF;
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    const uint8_t* b = buf + i;
    reg = static_cast<uint16_t>(t[7][b[0] ^ (reg >> 8)] ^ t[6][b[1] ^ (reg & 0xFF)] ^ t[5][b[2]] ^ t[4][b[3]] ^
                                t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]]);
  }
  for (; i < length; ++i) reg = static_cast<uint16_t>(t[0][(buf[i] ^ (reg >> 8)) & 0xFF] ^ (reg << 8));
  return reg;
}

int CGoesProcessor::Get(int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | parsePtr[i];
  parsePtr += bytes;
  return static_cast<int>(value);
}

int CGoesProcessor::CalcCRC(int filebytes) {
  // Every refusal not marked otherwise is a packet failing its check.
  auto Refuse = [this](Sarnavel::LossCause cause) {
    fileCheckLoss = cause;
    return 0;
  };
  fileCheckLoss = Sarnavel::LossCause::CrcFailure;
  riceFlags = 49;
  ricePixelsPerBlock = 16;
  riceScanLines = 1;
  fileBufferLength = 0;
  fileTypeCode = 130;
  statedLengthKnown = false;
  segmentTotal = 0;
  int compression = 0;
  Assembly out(*this);
  const uint8_t* end = LRITFile[APIDindex] + filebytes;

  while (parsePtr < end) {
    uint8_t* packet = parsePtr;
    if (end - packet < kPacketHeaderBytes) return 0;  // a header cut off counts as a bad CRC
    int flags = packet[2] >> 6;
    int64_t dataField = ((packet[4] << 8) | packet[5]) + 1;
    uint8_t* data = packet + kPacketHeaderBytes;
    if (dataField < kCrcBytes || end - data < dataField) return 0;
    int userBytes = static_cast<int>(dataField - kCrcBytes);
    const uint8_t* packetEnd = data + dataField;
    uint16_t carried = static_cast<uint16_t>((packetEnd[-2] << 8) | packetEnd[-1]);
    if (CRC(data, userBytes) != carried) return 0;
    packetDataPtr = data;

    if (flags == 1 || flags == 3) {
      // Without room for the transport header there are no header records.
      if (userBytes < kTransportHeaderBytes) return Refuse(Sarnavel::LossCause::HeaderFailure);
      if (!out.Fits(userBytes)) {
        Print("TMP Buffer Overload \n");
        return Refuse(Sarnavel::LossCause::BufferOverload);
      }
      out.Append(data + kTransportHeaderBytes, userBytes - kTransportHeaderBytes);
      parsePtr = data + kTransportHeaderBytes;
      const uint8_t* userEnd = data + userBytes;
      if (!WalkHeaderRecords(*this, userEnd, compression)) return Refuse(Sarnavel::LossCause::HeaderFailure);
      if (flags == 3 && fileTypeCode == kEmwinFileType) {
        int64_t held = userEnd - parsePtr;
        int n = static_cast<int>(held < kEmwinBytesPerFile ? held : kEmwinBytesPerFile);
        NoteEmwinContinuity(packet);
        AppendEmwinBytes(parsePtr, n);
        ProcessEMWINfile();
      }
    } else {
      packetDataLength = userBytes;
      if (fileTypeCode == kImageFileType && compression == kRiceCompression) {
        riceOutput = nullptr;
        if (!RiceDecompress()) return Refuse(Sarnavel::LossCause::RiceFailure);
        // The expansion is ours from here on, whichever way the check ends.
        std::unique_ptr<uint8_t[]> expanded(riceOutput);
        riceOutput = nullptr;
        if (riceOutputLength < 0) return Refuse(Sarnavel::LossCause::RiceFailure);
        if (!out.Fits(riceOutputLength)) {
          Print("TMP Buffer Overload \n");
          return Refuse(Sarnavel::LossCause::BufferOverload);
        }
        out.Append(expanded.get(), riceOutputLength);
      } else {
        if (!out.Fits(userBytes)) {
          Print("TMP Buffer Overload \n");
          return Refuse(Sarnavel::LossCause::BufferOverload);
        }
        out.Append(data, userBytes);
      }
    }
    parsePtr = const_cast<uint8_t*>(packetEnd);
  }
  return 1;
}
