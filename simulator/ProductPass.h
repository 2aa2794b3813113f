#pragma once
// A pass laid out like today's GOES-R HRIT broadcast, for the product stage:
// full-disk images in 16 segments (GOES-R names and ancillary text, any
// product number), then text, an administrative message, a DCS file, an
// HRIT EMWIN file (a ZIP archive of bulletins) and bulletins of the type-214
// EMWIN stream. Every file goes on one virtual channel, one after the
// other, so the receiver sees them in the order given here.
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/Pass.h"

namespace sim {

enum class SegmentOrder {
  InOrder,      // segments 1..16
  Shuffled,     // all 16, in a mixed order
  Lost,         // segment 8 never sent
  Late,         // segment 8 sent after the clock has run 400 s on
  Interleaved,  // channel 13 and channel 2 of the same time, segment by segment
  NextImage,    // segment 8 never sent; then the next channel-13 image, a minute on
};

struct ProductPassOptions {
  uint16_t product = 19;  // NOAA product number of the imagery: 16, 18, 19, ...
  SegmentOrder order = SegmentOrder::InOrder;
  int side = 160;         // pixels; 16 segments of side/16 lines
  uint32_t seed = 1;
};

// Image start: 2026-12-24 12:00:20.4 UTC (day 25194 since 1958).
constexpr uint16_t kProductPassDay = 25194;
constexpr uint32_t kProductPassStartMs = 43220400;

// The pixels the pass sends for channel `channel`, row by row.
std::vector<uint8_t> ProductPassPixels(int side, int channel, uint32_t seed);
// The bulletins in the HRIT EMWIN archive, and those of the type-214 stream.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ProductPassArchiveBulletins();
std::vector<std::pair<std::string, std::vector<uint8_t>>> ProductPassStreamBulletins();

// The stream's ZIS archive "RADUS1SV.ZIS" (written as RADUS1SV.ZIP) and
// what it holds.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ProductPassZisBulletins();

Pass BuildProductPass(const ProductPassOptions& options);

}  // namespace sim
