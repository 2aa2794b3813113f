// WAV I/Q headers: the forms SDR programs write, and headers built to hurt.
#include <gtest/gtest.h>

#include "lritrx/input/WavHeader.h"

namespace {

using lritrx::ByteSource;
using lritrx::MemoryByteSource;
using lritrx::WavFormat;
using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, lowest first, as RIFF stores numbers: 0x1234 with n = 2 gives 34
// 12. n may be at most 8, since a larger one would shift by 64 bits or more.
void Put(Bytes& b, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters and no NUL, so shorter names need their blank, as in "fmt ".
void Id(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
// `size` replaces only the stated length; body and padding follow the real bytes. That is how a
// case can lie about a length. Three body bytes are stated as 3 but take up 12 in the file: 8 of
// chunk header, 3 of body and a pad byte that brings the next chunk to an even offset.
Bytes Chunk(const char* id, const Bytes& body, std::optional<uint32_t> size = std::nullopt) {
  Bytes b;
  Id(b, id);
  Put(b, size.value_or(uint32_t(body.size())), 4);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}
// Builds the plain 16-byte body. A negative blockAlign means it is derived, so 2 channels of 16
// bits give 4; cases that need a false or odd value pass their own.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, int blockAlign = -1) {
  Bytes b;
  Put(b, tag, 2);
  Put(b, channels, 2);
  Put(b, rate, 4);
  uint16_t align = blockAlign >= 0 ? uint16_t(blockAlign) : uint16_t(channels * bits / 8);
  // The product is made in 64 bits and then cut to the field's 4 bytes: 2400000 frames of 4 bytes
  // give 9600000 bytes a second.
  Put(b, uint64_t(rate) * align, 4);
  Put(b, align, 2);
  Put(b, bits, 2);
  return b;
}
// Appends 24 bytes to the plain body, 40 in all: the extension length of 22, then those 22 bytes.
// Tag 0xFFFE only says that the real format stands in the subformat GUID, whose first two bytes
// are subTag.
Bytes Extensible(uint16_t subTag, uint32_t rate, uint16_t bits) {
  Bytes b = Fmt(0xFFFE, 2, rate, bits);
  Put(b, 22, 2);
  Put(b, bits, 2);
  Put(b, 3, 4);
  Put(b, subTag, 2);
  const uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), guidTail, guidTail + 14);
  return b;
}
// Chunks are joined in the order given, which lets cases put data before fmt or leave a chunk out.
Bytes File(const char* riff, const std::vector<Bytes>& chunks) {
  Bytes b;
  Id(b, riff);
  Put(b, 0, 4);  // readers must not rely on the RIFF size
  Id(b, "WAVE");
  for (const Bytes& c : chunks) b.insert(b.end(), c.begin(), c.end());
  return b;
}
// A 28-byte body: RIFF size, data size, sample count and an empty table. The count divides by 4,
// the size of a 16-bit I/Q pair. Only the data size is checked by the test.
Bytes Ds64(uint64_t dataBytes) {
  Bytes b;
  Put(b, 0, 8);
  Put(b, dataBytes, 8);
  Put(b, dataBytes / 4, 8);
  Put(b, 0, 4);
  return b;
}

// `toEnd` marks data without a stated length that runs until the stream ends. `dataBytes` is then
// not compared, and the 0 in that row means nothing.
struct Good {
  const char* name;
  Bytes file;
  lritrx::SampleEncoding encoding;
  double rate;
  uint64_t dataBytes;
  bool toEnd;
  Bytes firstDataBytes;  // where the reader must stand afterwards
};

TEST(WavHeader, FormsThatSdrProgramsWrite) {
  const Bytes samples = {1, 2, 3, 4, 5, 6, 7, 8};
  // A data size of 0xFFFFFFFF has two meanings. In RF64 the true size is in ds64, here 0x123456789
  // or 4886718345 bytes; in plain RIFF the length is open and toEnd must be set. Only eight data
  // bytes are present, so a header must be accepted without checking that its data is there.
  const std::vector<Good> cases = {
      {"8-bit", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 8)), Chunk("data", samples)}),
       lritrx::kCu8, 2400000, 8, false, {1, 2}},
      {"16-bit after a LIST chunk of odd size",
       File("RIFF", {Chunk("fmt ", Fmt(1, 2, 3000000, 16)), Chunk("LIST", {9, 9, 9}), Chunk("data", samples)}),
       lritrx::kCs16, 3000000, 8, false, {1, 2}},
      {"float", File("RIFF", {Chunk("fmt ", Fmt(3, 2, 2500000, 32)), Chunk("data", samples)}),
       lritrx::kCf32, 2500000, 8, false, {1, 2}},
      {"24-bit", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2000000, 24)), Chunk("data", samples)}),
       {lritrx::SampleEncoding::Kind::Signed, 3, false}, 2000000, 8, false, {1, 2}},
      {"extensible 16-bit", File("RIFF", {Chunk("fmt ", Extensible(1, 6000000, 16)), Chunk("data", samples)}),
       lritrx::kCs16, 6000000, 8, false, {1, 2}},
      {"extensible float", File("RIFF", {Chunk("fmt ", Extensible(3, 1250000, 32)), Chunk("data", samples)}),
       lritrx::kCf32, 1250000, 8, false, {1, 2}},
      {"RF64 beyond 4 GB", File("RF64", {Chunk("ds64", Ds64(0x123456789ull)), Chunk("fmt ", Fmt(1, 2, 10000000, 16)),
                                         Chunk("data", samples, 0xFFFFFFFF)}),
       lritrx::kCs16, 10000000, 0x123456789ull, false, {1, 2}},
      {"size left open by a streaming writer",
       File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 8)), Chunk("data", samples, 0xFFFFFFFF)}),
       lritrx::kCu8, 2400000, 0, true, {1, 2}},
  };
  for (const Good& c : cases) {
    // Ids and numbers of 4 bytes cannot arrive in one piece this way, so a reader that takes a
    // short read for the end fails here.
    MemoryByteSource source(c.file, 3);  // a pipe that hands over 3 bytes at a time
    WavFormat f;
    std::string error;
    ASSERT_TRUE(lritrx::ReadWavHeader(source, f, error)) << c.name << ": " << error;
    EXPECT_EQ(f.encoding, c.encoding) << c.name;
    EXPECT_EQ(f.sampleRate, c.rate) << c.name;
    EXPECT_EQ(f.toEnd, c.toEnd) << c.name;
    if (!c.toEnd) {
      EXPECT_EQ(f.dataBytes, c.dataBytes) << c.name;
    }
    uint8_t next[2];
    // A pipe cannot be rewound, so the header reader must stop exactly at the first sample. One
    // byte too many would give 2, 3 here.
    ASSERT_EQ(lritrx::ReadFully(source, next, 2), 2u) << c.name;
    EXPECT_EQ(Bytes(next, next + 2), c.firstDataBytes) << c.name;
  }
}

struct Bad {
  const char* name;
  Bytes file;
  const char* message;
};

TEST(WavHeader, HostileHeadersRefusedWithAReason) {
  const Bytes samples = {1, 2, 3, 4};
  Bytes hugeFmt = Chunk("fmt ", Fmt(1, 2, 2400000, 16));
  // Bytes 4 to 7 of a chunk are its length, lowest first, so this states 0x7FFFFFFF bytes while
  // the body still has 16. The refusal must come from the stated length.
  hugeFmt[4] = 0xFF, hugeFmt[5] = 0xFF, hugeFmt[6] = 0xFF, hugeFmt[7] = 0x7F;
  Bytes truncated = File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 16))});
  // The file is 12 + 8 + 16 = 36 bytes long. Cutting 6 leaves 10 of the 16 that the fmt chunk
  // states.
  truncated.resize(truncated.size() - 6);
  // Each header has one fault, so that the message can be pinned to it. The 12-bit row passes a
  // block size of 4 because the derived value would be 3. The extensible row has only the plain 16
  // bytes and so no subformat. Skipping the oversized junk chunk runs into the end of the file,
  // which must be reported as a missing data chunk.
  const std::vector<Bad> cases = {
      {"empty", {}, "ends early"},
      {"not RIFF", File("RIFX", {Chunk("fmt ", Fmt(1, 2, 2400000, 16)), Chunk("data", samples)}), "not a WAV"},
      {"mono", File("RIFF", {Chunk("fmt ", Fmt(1, 1, 2400000, 16)), Chunk("data", samples)}), "two channels"},
      {"eight channels", File("RIFF", {Chunk("fmt ", Fmt(1, 8, 2400000, 16)), Chunk("data", samples)}), "two channels"},
      {"rate 0", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 0, 16)), Chunk("data", samples)}), "sample rate is 0"},
      {"12 bits", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 12, 4)), Chunk("data", samples)}), "not supported"},
      {"mu-law", File("RIFF", {Chunk("fmt ", Fmt(7, 2, 2400000, 8)), Chunk("data", samples)}), "not supported"},
      {"block size lies", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 16, 3)), Chunk("data", samples)}), "block size"},
      {"fmt of 2 GB", File("RIFF", {hugeFmt, Chunk("data", samples)}), "fmt chunk of"},
      {"fmt too short", File("RIFF", {Chunk("fmt ", Bytes(10, 0)), Chunk("data", samples)}), "too short"},
      {"short extensible", File("RIFF", {Chunk("fmt ", Fmt(0xFFFE, 2, 2400000, 16)), Chunk("data", samples)}), "too short"},
      {"data before fmt", File("RIFF", {Chunk("data", samples), Chunk("fmt ", Fmt(1, 2, 2400000, 16))}), "before its fmt"},
      {"two fmt chunks", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 16)), Chunk("fmt ", Fmt(1, 2, 1, 8)),
                                       Chunk("data", samples)}), "two fmt"},
      {"no data", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 16))}), "no data chunk"},
      {"header cut", truncated, "ends early"},
      {"unknown chunk larger than the file", File("RIFF", {Chunk("fmt ", Fmt(1, 2, 2400000, 16)),
                                                           Chunk("junk", {1, 2}, 0xFFFFFFF0)}), "no data chunk"},
      {"RF64 without ds64", File("RF64", {Chunk("fmt ", Fmt(1, 2, 2400000, 16)), Chunk("data", samples, 0xFFFFFFFF)}),
       "without ds64"},
      {"RF64 ds64 too short", File("RF64", {Chunk("ds64", Bytes(8, 0)), Chunk("fmt ", Fmt(1, 2, 2400000, 16)),
                                            Chunk("data", samples)}), "too short"},
  };
  for (const Bad& c : cases) {
    MemoryByteSource source(c.file);
    WavFormat f;
    std::string error;
    EXPECT_FALSE(lritrx::ReadWavHeader(source, f, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

// Only the header is produced and read back, so the 6 GB case needs no data.
TEST(WavHeader, WrittenHeadersReadBack) {
  for (const auto& e : {lritrx::kCu8, lritrx::kCs16, lritrx::kCf32}) {
    // The cast comes before the shift because 6 << 30 is 6442450944, which does not fit in 32
    // bits. It is also past the limit of a plain data size, so that case must come out as RF64.
    for (uint64_t dataBytes : {uint64_t(4000), uint64_t(6) << 30}) {
      Bytes header = lritrx::WavHeaderBytes(e, 2500000, dataBytes);
      // 44 is 12 for the RIFF head, 24 for the fmt chunk and 8 for the data chunk's header. RF64
      // adds a ds64 chunk of 8 + 28 bytes, which makes 80.
      EXPECT_EQ(header.size(), dataBytes > 0xFFFFFFFFu ? 80u : 44u);
      MemoryByteSource source(header);
      WavFormat f;
      std::string error;
      ASSERT_TRUE(lritrx::ReadWavHeader(source, f, error)) << error;
      EXPECT_EQ(f.encoding, e);
      EXPECT_EQ(f.sampleRate, 2500000);
      EXPECT_EQ(f.dataBytes, dataBytes);
      EXPECT_EQ(f.rf64, dataBytes > 0xFFFFFFFFu);
    }
  }
}

}  // namespace
