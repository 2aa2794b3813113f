/*
 * Collects header records in one byte string and the data field in another, and joins them only in
 * Build. The typed record methods lay out their fields big-endian and hand the payload to Record,
 * which adds the type and length prefix, so records appear in call order. The primary header is
 * held as separate optional values, which lets Primary, the overrides and Data be called at any
 * point before Build. Build changes nothing, so a builder can be extended and built again.
 */
#include "simulator/LritFileBuilder.h"

namespace sim {

namespace {

constexpr size_t kPrimaryLength = 16;

// Appends the low `bytes` bytes of the value, highest first; bits above them are dropped. 300 in
// two bytes becomes 01 2C.
void PutBE(Bytes& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Exactly `width` bytes come out: short text is padded with spaces and long text is cut, so the
// fields that follow keep their offsets.
Bytes Text(const std::string& s, size_t width) {
  Bytes b(s.begin(), s.end());
  b.resize(width, ' ');
  return b;
}

}  // namespace

LritFileBuilder& LritFileBuilder::Primary(uint8_t fileTypeCode) {
  fileTypeCode_ = fileTypeCode;
  return *this;
}

LritFileBuilder& LritFileBuilder::ImageStructure(uint8_t bitsPerPixel, uint16_t columns,
                                                 uint16_t lines, uint8_t compression) {
  Bytes p;
  PutBE(p, bitsPerPixel, 1);
  PutBE(p, columns, 2);
  PutBE(p, lines, 2);
  PutBE(p, compression, 1);
  return Record(kImageStructure, p);
}

LritFileBuilder& LritFileBuilder::Navigation(const std::string& projection, uint32_t columnScaling,
                                             uint32_t lineScaling, uint32_t columnOffset,
                                             uint32_t lineOffset) {
  Bytes p = Text(projection, 32);
  PutBE(p, columnScaling, 4);
  PutBE(p, lineScaling, 4);
  PutBE(p, columnOffset, 4);
  PutBE(p, lineOffset, 4);
  return Record(kImageNavigation, p);
}

LritFileBuilder& LritFileBuilder::Annotation(const std::string& text) {
  return Record(kAnnotation, Bytes(text.begin(), text.end()));
}

LritFileBuilder& LritFileBuilder::TimeStamp(uint16_t days, uint32_t milliseconds) {
  Bytes p;
  PutBE(p, 0x40, 1);  // P field of a CCSDS day segmented time code
  PutBE(p, days, 2);
  PutBE(p, milliseconds, 4);
  return Record(kTimeStamp, p);
}

LritFileBuilder& LritFileBuilder::Segment(uint16_t segmentSeqNo, uint16_t imageId,
                                          uint16_t maxSegment, uint16_t startColumn,
                                          uint16_t startLine, uint16_t maxColumn,
                                          uint16_t maxLine) {
  Bytes p;
  // The byte order of the record is not the parameter order: the image id comes first, and
  // maxSegment follows the start position.
  for (uint16_t v : {imageId, segmentSeqNo, startColumn, startLine, maxSegment, maxColumn, maxLine})
    PutBE(p, v, 2);
  return Record(kSegmentIdentification, p);
}

LritFileBuilder& LritFileBuilder::Product(uint16_t productId, uint8_t compression, uint16_t subId,
                                          uint16_t parameter, const std::string& agency) {
  Bytes p = Text(agency, 4);
  PutBE(p, productId, 2);
  PutBE(p, subId, 2);
  PutBE(p, parameter, 2);
  PutBE(p, compression, 1);
  return Record(kProductIdentification, p);
}

LritFileBuilder& LritFileBuilder::Rice(uint16_t flags, uint8_t pixelsPerBlock,
                                       uint8_t scanLinesPerPacket) {
  Bytes p;
  PutBE(p, flags, 2);
  PutBE(p, pixelsPerBlock, 1);
  PutBE(p, scanLinesPerPacket, 1);
  return Record(kRiceCompression, p);
}

LritFileBuilder& LritFileBuilder::Record(uint8_t type, const Bytes& payload,
                                         std::optional<uint16_t> length) {
  records_.push_back(type);
  // A given length changes only the stated number; the whole payload is still appended. Without
  // one, a payload of up to 65,532 bytes fits the two-byte field.
  PutBE(records_, length ? *length : payload.size() + 3, 2);
  records_.insert(records_.end(), payload.begin(), payload.end());
  return *this;
}

LritFileBuilder& LritFileBuilder::Data(const Bytes& data) {
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

LritFileBuilder& LritFileBuilder::TotalHeaderLength(uint32_t length) {
  totalHeaderLength_ = length;
  return *this;
}

LritFileBuilder& LritFileBuilder::DataFieldBits(uint64_t bits) {
  dataFieldBits_ = bits;
  return *this;
}

// Counts the bytes Build will really write ahead of the data, whatever TotalHeaderLength was told
// to announce.
size_t LritFileBuilder::HeaderLength() const {
  return (fileTypeCode_ ? kPrimaryLength : 0) + records_.size();
}

Bytes LritFileBuilder::Build() const {
  Bytes out;
  // This tests presence, not value, so file type code 0 still gets a header. Without a call to
  // Primary the two overrides have no effect.
  if (fileTypeCode_) {
    out.push_back(kPrimaryHeader);
    PutBE(out, kPrimaryLength, 2);
    PutBE(out, *fileTypeCode_, 1);
    PutBE(out, totalHeaderLength_ ? *totalHeaderLength_ : HeaderLength(), 4);
    // The data length is stated in bits, so 100 data bytes are announced as 800.
    PutBE(out, dataFieldBits_ ? *dataFieldBits_ : static_cast<uint64_t>(data_.size()) * 8, 8);
  }
  out.insert(out.end(), records_.begin(), records_.end());
  out.insert(out.end(), data_.begin(), data_.end());
  return out;
}

}  // namespace sim
