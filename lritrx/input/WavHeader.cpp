/*
 * Reads WAV headers from a byte source that only moves forward, and builds headers for writing.
 * ReadWavHeader walks the chunks in file order, gives the body of the fmt chunk to ParseFmt, and
 * keeps the 64-bit size from ds64 until the data chunk asks for it. It stops right after the
 * 8-byte head of the data chunk, so the next read yields the first sample, and fmt and ds64 must
 * come before it. WavHeaderBytes goes the other way, appending little-endian fields to a vector.
 */
#include "lritrx/input/WavHeader.h"

#include <cstring>

namespace lritrx {
namespace {

// Built byte by byte, so neither the host's byte order nor alignment matters. Each byte is widened
// before its shift, since a top byte of 0x80 or more would not fit a signed int.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;
// A "fmt " chunk longer than this is no WAV header (the extensible form has 40 bytes).
constexpr uint32_t kMaxFmtBytes = 1024;
// In RF64 this sends the reader to ds64; in plain RIFF it means that the size was never filled in.
constexpr uint32_t kUnknownSize = 0xFFFFFFFF;

// `p` must hold `size` bytes. `f` is written only after every check has passed.
bool ParseFmt(const uint8_t* p, uint32_t size, WavFormat& f, std::string& error) {
  if (size < 16) {
    error = "WAV fmt chunk too short";
    return false;
  }
  uint16_t tag = Le16(p), channels = Le16(p + 2), blockAlign = Le16(p + 12), bits = Le16(p + 14);
  uint32_t rate = Le32(p + 4);
  if (tag == kExtensible) {
    // The sub-format GUID starts at offset 24 and ends at 40, so a shorter chunk cannot hold it.
    if (size < 40) {
      error = "WAV extensible fmt chunk too short";
      return false;
    }
    tag = Le16(p + 24);  // the first two bytes of the sub-format GUID
  }
  if (channels != 2) {
    error = "WAV I/Q needs two channels (I and Q), this file has " + std::to_string(channels);
    return false;
  }
  if (rate == 0) {
    error = "WAV sample rate is 0";
    return false;
  }
  SampleEncoding e;
  if (tag == kPcm && bits == 8) e = kCu8;  // 8-bit WAV is unsigned
  else if (tag == kPcm && (bits == 16 || bits == 24 || bits == 32)) e = {SampleEncoding::Kind::Signed, bits / 8, false};
  else if (tag == kFloat && (bits == 32 || bits == 64)) e = {SampleEncoding::Kind::Float, bits / 8, false};
  else {
    error = "WAV sample format " + std::to_string(tag) + " with " + std::to_string(bits) +
            " bits is not supported (8-bit unsigned, 16/24/32-bit signed or 32/64-bit float)";
    return false;
  }
  // The block size covers one I/Q pair: 4 bytes at 16 bits, 6 at 24. 24-bit samples held in 4-byte
  // slots give 8 and are refused here.
  if (blockAlign != e.SampleBytes()) {
    error = "WAV block size " + std::to_string(blockAlign) + " does not match two " +
            std::to_string(bits) + "-bit channels";
    return false;
  }
  f.encoding = e;
  f.sampleRate = rate;
  return true;
}

// Lowest byte first, and only `bytes` bytes are kept: 0x1234 in two bytes becomes 34 12.
void PutLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(id[i]));
}

}  // namespace

// Pass a fresh WavFormat: `toEnd` is set here but not cleared, and a failure can leave the format
// partly filled.
bool ReadWavHeader(ByteSource& source, WavFormat& f, std::string& error) {
  uint8_t head[12];
  if (ReadFully(source, head, 12) < 12) {
    error = source.Error().empty() ? "WAV header ends early" : source.Error();
    return false;
  }
  bool riff = !std::memcmp(head, "RIFF", 4);
  f.rf64 = !std::memcmp(head, "RF64", 4) || !std::memcmp(head, "BW64", 4);
  if ((!riff && !f.rf64) || std::memcmp(head + 8, "WAVE", 4)) {
    error = "not a WAV file (no RIFF/RF64 WAVE header)";
    return false;
  }
  bool haveFmt = false, haveDs64 = false;
  uint64_t ds64Data = 0;
  for (;;) {
    uint8_t chunk[8];
    if (ReadFully(source, chunk, 8) < 8) {
      error = source.Error().empty() ? "WAV file has no data chunk" : source.Error();
      return false;
    }
    uint32_t size = Le32(chunk + 4);
    if (!std::memcmp(chunk, "data", 4)) {
      if (!haveFmt) {
        error = "WAV data chunk before its fmt chunk";
        return false;
      }
      // Only the marker value selects the ds64 size; an RF64 file with an ordinary 32-bit size
      // here uses that size.
      if (f.rf64 && size == kUnknownSize) {
        if (!haveDs64) {
          error = "RF64 file without ds64 chunk";
          return false;
        }
        f.dataBytes = ds64Data;
      } else if (size == kUnknownSize || size == 0) {
        // Written by a program that streams or was stopped before it
        // could fill in the size: the samples run to the end.
        f.toEnd = true;
      } else {
        f.dataBytes = size;
      }
      return true;
    }
    // A size of 17 takes 18 bytes. The sum is 64-bit because 0xFFFFFFFF plus its pad byte would
    // wrap to 0 in 32 bits.
    uint64_t body = uint64_t(size) + (size & 1);  // chunks are padded to even sizes
    if (!std::memcmp(chunk, "fmt ", 4)) {
      if (haveFmt) {
        error = "WAV file with two fmt chunks";
        return false;
      }
      if (size > kMaxFmtBytes) {
        error = "WAV fmt chunk of " + std::to_string(size) + " bytes";
        return false;
      }
      uint8_t fmt[kMaxFmtBytes + 1];
      if (ReadFully(source, fmt, size_t(body)) < body) {
        error = "WAV header ends early";
        return false;
      }
      if (!ParseFmt(fmt, size, f, error)) return false;
      haveFmt = true;
    } else if (f.rf64 && !std::memcmp(chunk, "ds64", 4)) {
      if (size < 28) {
        error = "RF64 ds64 chunk too short";
        return false;
      }
      uint8_t ds64[28];
      // The bytes past the first 28 and any padding are skipped, so the next read starts at a
      // chunk head: a size of 40 skips 12.
      if (ReadFully(source, ds64, 28) < 28 || source.Skip(body - 28) < body - 28) {
        error = "WAV header ends early";
        return false;
      }
      ds64Data = Le64(ds64 + 8);
      haveDs64 = true;
    } else if (source.Skip(body) < body) {
      error = source.Error().empty() ? "WAV file has no data chunk" : source.Error();
      return false;
    }
  }
}

std::vector<uint8_t> WavHeaderBytes(const SampleEncoding& e, uint32_t sampleRate, uint64_t dataBytes) {
  // The RIFF size also counts header and padding. The margin of 100 covers those 37 bytes, so
  // `riffSize` fits 32 bits whenever plain RIFF is chosen.
  const bool rf64 = dataBytes > 0xFFFFFFFFull - 100;
  const uint16_t tag = e.kind == SampleEncoding::Kind::Float ? kFloat : kPcm;
  const uint16_t bits = uint16_t(8 * e.bytes);
  // 12 bytes of file head, 24 of fmt and 8 of data head make 44; ds64 adds 8 + 28. Change this
  // with the fields below.
  const uint64_t headerBytes = rf64 ? 80 : 44;
  const uint64_t riffSize = headerBytes - 8 + dataBytes + (dataBytes & 1);
  std::vector<uint8_t> out;
  PutId(out, rf64 ? "RF64" : "RIFF");
  PutLe(out, rf64 ? kUnknownSize : riffSize, 4);
  PutId(out, "WAVE");
  if (rf64) {
    PutId(out, "ds64");
    PutLe(out, 28, 4);
    PutLe(out, riffSize, 8);
    PutLe(out, dataBytes, 8);
    PutLe(out, dataBytes / e.SampleBytes(), 8);
    PutLe(out, 0, 4);  // no table
  }
  PutId(out, "fmt ");
  PutLe(out, 16, 4);
  PutLe(out, tag, 2);
  PutLe(out, 2, 2);
  PutLe(out, sampleRate, 4);
  PutLe(out, uint64_t(sampleRate) * e.SampleBytes(), 4);
  PutLe(out, e.SampleBytes(), 2);
  PutLe(out, bits, 2);
  PutId(out, "data");
  // A `dataBytes` of 0 is written as 0, which ReadWavHeader takes as samples running to the end.
  PutLe(out, rf64 ? kUnknownSize : dataBytes, 4);
  return out;
}

}  // namespace lritrx
