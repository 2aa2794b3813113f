#pragma once
// What a received file is, for naming its products: satellite (from the
// product record), region, channel and time (from the annotation, else the
// ancillary text record, else the time stamp record), and the paths that
// follow from them under the output folder:
//   images/goes19/fd/ch13/2026-12-24/GOES19_FD_CH13_20261224T120020Z.png
//   text/2026-12-24/NAME.txt, admin/2026-12-24/NAME.txt
//   dcs/2026-12-24/DCS_20261224T120020.345Z.lrit
// A field that cannot be found reads "unknown" ("UNKNOWN" in file names),
// a missing time "undated" ("UNDATED").
#include <cstdint>
#include <optional>
#include <string>

#include "lritrx/LritHeaders.h"

namespace lritrx {

struct UtcTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  // Milliseconds since 1958-01-01, for ordering and time-outs.
  int64_t sinceEpochMs = 0;
};

// CCSDS day segmented time code: days since 1958-01-01, milliseconds of day.
UtcTime TimeFromDays(uint32_t days, uint32_t millisecondsOfDay);
// The time stamp record (type 5), with or without its one-byte P field.
std::optional<UtcTime> TimeStampOf(const LritFile& file);

struct ProductIdentity {
  std::string satellite;  // "goes19", "himawari", "product6", "unknown"
  std::string region;     // "fd", "conus", "m1", "m2", "unknown"
  std::optional<int> channel;
  std::optional<UtcTime> time;
};

ProductIdentity IdentifyProduct(const LritFile& file);

// "2026-12-24" or "undated"; "20261224T120020Z" or "UNDATED".
std::string DateFolder(const std::optional<UtcTime>& time);
std::string StampText(const std::optional<UtcTime>& time);

// images/SAT/REGION/CHANNEL/DATE/SAT_REGION_CHANNEL_TIME[_partial].EXT;
// `channelName` is "ch13", "fc" (combined) or "unknown".
std::string ImagePath(const ProductIdentity& id, const std::string& channelName, bool partial,
                      const std::string& extension);
std::string ChannelName(const ProductIdentity& id);

// The annotation's text without ".lrit", safe as one file name; `fallback`
// when there is none.
std::string AnnotationStem(const LritFile& file, const std::string& fallback);

// Any received text made safe as one file name inside a folder: separators,
// control characters and DEL become '_'; "", "." and ".." cannot result.
std::string SafeProductName(const std::string& received);

}  // namespace lritrx
