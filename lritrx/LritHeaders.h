#pragma once
// The header records of an LRIT file as the receiver writes it to disk
// (header records, then the data field), read by the station program for
// `info` and `render`. Every record is kept with its raw bytes; the ones the
// program uses are also decoded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lritrx {

struct HeaderRecord {
  uint8_t type = 0;
  uint16_t length = 0;           // record length, prefix included
  std::vector<uint8_t> payload;  // the bytes after the 3-byte prefix
};

struct PrimaryHeader {
  uint8_t fileType = 0;
  uint32_t totalHeaderLength = 0;
  uint64_t dataFieldBits = 0;
};

struct ImageStructure {
  uint8_t bitsPerPixel = 0;
  uint16_t columns = 0, lines = 0;
  uint8_t compression = 0;
};

struct SegmentIdentification {
  uint16_t imageId = 0, sequence = 0, startColumn = 0, startLine = 0;
  uint16_t maxSegment = 0, maxColumn = 0, maxLine = 0;
};

struct ProductIdentification {
  std::string agency;
  uint16_t product = 0, subProduct = 0, parameter = 0;
  uint8_t compression = 0;
};

// Record 128 in the 7-byte layout of other services' LRIT.
struct SegmentNumbering {
  uint8_t segment = 0, total = 0;
  uint16_t line = 0;
};

// Record 5: CCSDS day segmented time code.
struct TimeStamp {
  uint16_t days = 0;          // since 1958-01-01
  uint32_t milliseconds = 0;  // of the day
};

// Record 7: the key the data field is encrypted with; 0 means none.
struct KeyHeader {
  uint32_t key = 0;
};

struct LritFile {
  std::vector<HeaderRecord> records;
  std::optional<PrimaryHeader> primary;
  std::optional<ImageStructure> image;
  std::optional<SegmentIdentification> segment;
  std::optional<ProductIdentification> product;
  std::optional<std::string> annotation;
  size_t headerBytes = 0;  // where the data field starts
  std::vector<uint8_t> data;
  // Further records, each read only when its length holds it.
  std::optional<SegmentNumbering> numbering;
  std::optional<TimeStamp> time;
  std::optional<KeyHeader> key;
};

// Reads the records from the start of `bytes`; an error text when the
// records are not well formed (no primary header first, a record shorter
// than its prefix or running past the end).
struct ParseResult {
  std::optional<LritFile> file;
  std::string error;
};
ParseResult ParseLritFile(const std::vector<uint8_t>& bytes);

// A record's usual name ("image structure", ...) or "type N".
std::string RecordName(uint8_t type);

// A CCSDS day segmented time as "YYYY-MM-DD HH:MM:SS.mmm UTC".
std::string UtcText(uint16_t days, uint32_t milliseconds);

// The data field length the primary header states, in whole bytes (bits
// rounded up); nullopt without a primary header.
std::optional<uint64_t> StatedDataBytes(const LritFile& file);

}  // namespace lritrx
