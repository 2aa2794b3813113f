#pragma once
// A downlink as the hostile-input tests send it: LRIT files (and EMWIN
// bulletins inside EMWIN-type files) on a few virtual channels, made into
// CADUs, then passed through a channel that loses and damages some of them.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "simulator/CaduBuilder.h"
#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"

namespace hostile {

using sim::Bytes;

struct SentFile {
  int vcid;
  uint16_t apid;
  Bytes bytes;          // as it is to be written
  size_t headerLength;  // header records, all in the first packet
};

// A text-type file named by its annotation.
SentFile TextFile(int vcid, uint16_t apid, const std::string& annotation, Bytes data);
// EMWIN-type files carrying `stream` 836 bytes each.
std::vector<SentFile> EmwinCarriers(int vcid, uint16_t apid, const Bytes& stream);

// Frames of all files in order, channels interleaved as the files alternate,
// every third file followed by zone padding, fill frames between.
std::vector<sim::TransferFrame> Frames(const std::vector<SentFile>& files, sim::Multiplexer& mux,
                                       size_t maxUserData,
                                       sim::ZonePadding padding = sim::ZonePadding::Idle);

// What the channel does to the CADUs, in fractions of them.
struct Damage {
  double lost = 0;           // CADU missing from the stream
  double uncorrectable = 0;  // too many symbol errors for RS
  double correctable = 0;    // a few symbol errors RS repairs
};
// The CADUs of `frames` as the receiver's input, damaged as asked.
Bytes Cadus(const std::vector<sim::TransferFrame>& frames, const Damage& damage = {},
            uint32_t seed = 1);

}  // namespace hostile
