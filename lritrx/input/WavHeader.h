#pragma once
// WAV I/Q recordings (SDR#, SDR++, HDSDR, sox): a RIFF or RF64 file with a
// two-channel "fmt " chunk (PCM 8-bit unsigned, 16-, 24- or 32-bit signed,
// or IEEE float 32/64, plain or WAVE_FORMAT_EXTENSIBLE) and a "data" chunk
// of interleaved I and Q. RF64 carries the sizes of files over 4 GB in its
// "ds64" chunk. Headers are read from a stream, so that a WAV on standard
// input works too.
#include <cstdint>
#include <string>
#include <vector>

#include "lritrx/input/ByteSource.h"
#include "lritrx/input/SampleEncoding.h"

namespace lritrx {

struct WavFormat {
  SampleEncoding encoding;
  double sampleRate = 0;
  bool rf64 = false;
  // Bytes of samples in the data chunk; with `toEnd` the size is not
  // known (a header written before the recording ended) and the samples
  // run to the end of the stream.
  uint64_t dataBytes = 0;
  bool toEnd = false;
};

// Reads the header up to the first byte of the data chunk. False with a
// reason in `error` for anything that is no usable I/Q WAV.
bool ReadWavHeader(ByteSource& source, WavFormat& format, std::string& error);

// A header for `dataBytes` bytes of samples (RIFF; RF64 when the sizes do
// not fit 32 bits). Encodings: cu8, cs16, cf32.
std::vector<uint8_t> WavHeaderBytes(const SampleEncoding& encoding, uint32_t sampleRate,
                                    uint64_t dataBytes);

}  // namespace lritrx
