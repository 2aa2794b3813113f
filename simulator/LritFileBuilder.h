#pragma once
// Builds an LRIT file as it is written to disk: the header records (primary
// header first, the others in the order they are added) followed by the data
// field. The primary header's total header length and data field length are
// filled in from what was added, unless a test overrides them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

// Header record types.
enum LritRecordType : uint8_t {
  kPrimaryHeader = 0,
  kImageStructure = 1,
  kImageNavigation = 2,
  kImageDataFunction = 3,
  kAnnotation = 4,
  kTimeStamp = 5,
  kAncillaryText = 6,
  kSegmentIdentification = 128,
  kProductIdentification = 129,
  kRiceCompression = 131,
};

// File type codes of the primary header.
constexpr uint8_t kImageFile = 0;
constexpr uint8_t kEmwinFile = 214;

class LritFileBuilder {
 public:
  // The primary header: file type code, total header length (4 bytes) and
  // data field length in bits (8 bytes).
  LritFileBuilder& Primary(uint8_t fileTypeCode);
  LritFileBuilder& ImageStructure(uint8_t bitsPerPixel, uint16_t columns, uint16_t lines,
                                  uint8_t compression = 0);
  LritFileBuilder& Navigation(const std::string& projection = "GEOS(-075.0)",
                              uint32_t columnScaling = 0, uint32_t lineScaling = 0,
                              uint32_t columnOffset = 0, uint32_t lineOffset = 0);
  LritFileBuilder& Annotation(const std::string& text);
  // Seven bytes: CCSDS day segmented time code.
  LritFileBuilder& TimeStamp(uint16_t days = 0, uint32_t milliseconds = 0);
  LritFileBuilder& Segment(uint16_t segmentSeqNo, uint16_t imageId = 1, uint16_t maxSegment = 1,
                           uint16_t startColumn = 0, uint16_t startLine = 0,
                           uint16_t maxColumn = 0, uint16_t maxLine = 0);
  LritFileBuilder& Product(uint16_t productId, uint8_t compression = 0,
                           uint16_t subId = 0, uint16_t parameter = 0,
                           const std::string& agency = "NOAA");
  LritFileBuilder& Rice(uint16_t flags, uint8_t pixelsPerBlock, uint8_t scanLinesPerPacket);
  // Any record: the 3-byte prefix (type, length = 3 + payload, or `length`
  // when given, so that tests can announce a wrong one) and the payload.
  LritFileBuilder& Record(uint8_t type, const Bytes& payload,
                          std::optional<uint16_t> length = std::nullopt);
  LritFileBuilder& Data(const Bytes& data);

  // Overrides the primary header's total header length.
  LritFileBuilder& TotalHeaderLength(uint32_t length);
  // Overrides the primary header's data field length: for a file whose data
  // is sent in another form than it is stated in (Rice-compressed lines,
  // stated as the expanded image), or for a test that announces a wrong one.
  LritFileBuilder& DataFieldBits(uint64_t bits);

  // Header records then data: the file as written to disk.
  Bytes Build() const;
  // Bytes of all header records.
  size_t HeaderLength() const;

 private:
  std::optional<uint8_t> fileTypeCode_;
  std::optional<uint32_t> totalHeaderLength_;
  std::optional<uint64_t> dataFieldBits_;
  Bytes records_;  // every record but the primary header
  Bytes data_;
};

}  // namespace sim
