/*
 * Builds a synthetic pass of segmented images, text, DCS and EMWIN files, and notes in the
 * manifest what the receiver should write. BuildProductPass fixes the sending order and the time
 * stamps; its helpers fill in one LRIT file each. Sender turns those files into packets and queues
 * them on a single virtual channel, so the order of the calls is the order of arrival. Nothing
 * reaches the frame list until the multiplexer is flushed at the end, between two groups of fill
 * frames.
 */
#include "simulator/ProductPass.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "simulator/EarthDisk.h"
#include "simulator/EmwinBuilder.h"
#include "simulator/EmwinCarrier.h"
#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/Packetiser.h"
#include "simulator/ZipBuilder.h"

namespace sim {
namespace {

constexpr int kSegments = 16;
constexpr int kVc = 0;
constexpr uint16_t kImageApid = 100, kOtherApid = 200, kEmwinApid = 300;
constexpr uint8_t kTextFile = 2, kDcsFile = 130;

Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// `minute` past 12:00 of the image's start.
std::string GoesRAnnotation(uint16_t product, int channel, int minute = 0) {
  char s[128];
  // Only the start time follows `minute`; end and creation times are fixed. Product 19, channel
  // 13, minute 1 gives "...M6C13_G19_s20263581201204_...", day 358 at 12:01:20.4.
  std::snprintf(s, sizeof s,
                "OR_ABI-L2-CMIPF-M6C%02d_G%02u_s202635812%02d204_e20263581209524_c20263581209577.lrit",
                channel, product, minute);
  return s;
}

std::string Ancillary(uint16_t product, int channel) {
  char s[200];
  std::snprintf(s, sizeof s,
                "Time of frame start = 2026-12-24T12:00:20.4Z;Satellite = G%02u;Instrument = FM1;"
                "Channel = %d;Imaging Mode = ABI Mode 6;Region = Full Disk;Resolution = 2km at "
                "nadir;Segmented = yes",
                product, channel);
  return s;
}

// The name the receiver gives a file: product 16 adds the segment digits.
std::string ReceivedName(const std::string& annotation, uint16_t product, bool segmented, int seq) {
  // Drops the five characters of ".lrit", so the annotation must end with that suffix.
  std::string stem = annotation.substr(0, annotation.size() - 5);
  if (product != 16 || !segmented) return stem + ".lrit";
  char digits[8];
  // Segment numbers count from 0 here and from 1 in the name: seq 7 gives "_08". The modulo keeps
  // the text at two digits, within the buffer.
  std::snprintf(digits, sizeof digits, "%02d", (seq + 1) % 100);
  return stem + "_" + digits + ".lrit";
}

// Holds a reference to the pass, which must outlive it. The three packetisers, one per APID,
// persist across files and feed the same multiplexer.
struct Sender {
  Pass& pass;
  Multiplexer mux{42};
  Packetiser images{kImageApid}, others{kOtherApid}, emwin{kEmwinApid};

  void File(Packetiser& p, const LritFileBuilder& b, const std::string& name, bool expected) {
    // Built once, so the bytes sent and the bytes in the manifest are the same.
    Bytes bytes = b.Build();
    mux.Queue(kVc, p.File(bytes, 8190, b.HeaderLength()));
    if (expected) pass.files.push_back({name, "lrit", bytes});
  }
};

LritFileBuilder Segment(const ProductPassOptions& o, int channel, int seq, uint32_t ms,
                        int minute = 0) {
  // `side` should be a multiple of 16, since the division drops the remainder: 160 gives 10 lines
  // per segment, but 170 also gives 10 and its last 10 rows are never sent.
  const int lines = o.side / kSegments;
  // The whole image is made again for each segment and then cut. With side 160, seq 7 takes pixels
  // 11200 up to 12800, which are rows 70 to 79.
  std::vector<uint8_t> pixels = ProductPassPixels(o.side, channel, o.seed);
  Bytes data(pixels.begin() + ptrdiff_t(size_t(seq) * lines * o.side),
             pixels.begin() + ptrdiff_t(size_t(seq + 1) * lines * o.side));
  LritFileBuilder b;
  b.Primary(kImageFile)
      .ImageStructure(8, uint16_t(o.side), uint16_t(lines), 0)
      .Navigation("GEOS(-075.2)", 0x00140000, 0xFFEC0000, uint32_t(o.side / 2), uint32_t(o.side / 2))
      .Annotation(GoesRAnnotation(o.product, channel, minute))
      .TimeStamp(kProductPassDay, ms)
      .Record(kAncillaryText, Text(Ancillary(o.product, channel)))
      .Segment(uint16_t(seq), uint16_t(0x6400 + channel), kSegments, 0, uint16_t(seq * lines),
               uint16_t(o.side), uint16_t(o.side))
      .Product(o.product, 0, uint16_t(channel))
      .Data(data);
  return b;
}

LritFileBuilder TextFile(const std::string& annotation, uint16_t product, uint32_t ms,
                         const std::string& text, uint8_t type = kTextFile, uint8_t compression = 0) {
  LritFileBuilder b;
  b.Primary(type).Annotation(annotation).TimeStamp(kProductPassDay, ms).Product(product, compression)
      .Data(Text(text));
  return b;
}

}  // namespace

// The channel is added to the seed, so channels 2 and 13 of one pass ask for different images.
// Channel 13 is scaled by 5/4 in int arithmetic and capped before narrowing: 100 becomes 125, and
// 204 and above become 255 instead of wrapping.
std::vector<uint8_t> ProductPassPixels(int side, int channel, uint32_t seed) {
  std::vector<uint8_t> p = EarthDiskImage(side, side, seed + uint32_t(channel));
  // Infrared: colder is brighter; spread the counts so that the cold end
  // of the colour table is met too.
  if (channel == 13)
    for (uint8_t& v : p) v = uint8_t(std::min(255, v * 5 / 4));
  return p;
}

// BuildProductPass packs its archive from this same list, so a caller can compare unpacked members
// with it.
std::vector<std::pair<std::string, std::vector<uint8_t>>> ProductPassArchiveBulletins() {
  return {{"ZFPSFOCA.TXT", Text("ZONE FORECAST PRODUCT\r\nNATIONAL WEATHER SERVICE SAN FRANCISCO\r\n"
                                "TONIGHT...CLEAR. LOWS 50.\r\n")},
          {"AFDBOXMA.TXT", EmwinText(3000, 11)}};
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> ProductPassStreamBulletins() {
  return {{"FFWOAXNY.TXT", Text("FLASH FLOOD WARNING\r\nNATIONAL WEATHER SERVICE ALBANY NY\r\n")},
          {"SPSMIAFL.TXT", EmwinText(1500, 12)}};
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> ProductPassZisBulletins() {
  return {{"RADUS1SV.TXT", Text("RADAR SUMMARY\r\nNO SIGNIFICANT ECHOES.\r\n")}};
}

Pass BuildProductPass(const ProductPassOptions& o) {
  Pass pass;
  Sender send{pass};
  auto segment = [&](int channel, int seq, uint32_t ms, int minute = 0) {
    std::string annotation = GoesRAnnotation(o.product, channel, minute);
    // Names of segmented files other than product 16 depend on the
    // receiver's version: only product 16's are listed.
    send.File(send.images, Segment(o, channel, seq, ms, minute),
              ReceivedName(annotation, o.product, true, seq), o.product == 16);
  };
  std::vector<int> order(kSegments);
  for (int i = 0; i < kSegments; ++i) order[size_t(i)] = i;
  // Shuffling is seeded from the options, so a given seed repeats its order with the same standard
  // library.
  if (o.order == SegmentOrder::Shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(o.seed));
  // Index 7 is segment 8 only because the list is still in ascending order; these cases exclude
  // Shuffled.
  if (o.order == SegmentOrder::Lost || o.order == SegmentOrder::Late ||
      o.order == SegmentOrder::NextImage)
    order.erase(order.begin() + 7);
  for (size_t i = 0; i < order.size(); ++i) {
    // Time follows the position in the sending order, not the segment number, so the clock also
    // runs forward in a shuffled pass. The third file sent is stamped 2 s after the start
    // whichever segment it holds.
    const uint32_t ms = kProductPassStartMs + uint32_t(i) * 1000;
    segment(13, order[i], ms);
    if (o.order == SegmentOrder::Interleaved) segment(2, order[i], ms + 500);
  }
  if (o.order == SegmentOrder::NextImage)
    for (int seq = 0; seq < kSegments; ++seq)
      segment(13, seq, kProductPassStartMs + 60000 + uint32_t(seq) * 1000, 1);

  // One minute after the start, past the last segment of the first image, which is stamped 15.5 s
  // in at the latest.
  const uint32_t later = kProductPassStartMs + 60000;
  send.File(send.others,
            TextFile("NOAA_GOES_TEXT_20261224.lrit", 3, later,
                     "GOES-R HRIT TEXT PRODUCT\r\nNOTHING TO REPORT.\r\n"),
            ReceivedName("NOAA_GOES_TEXT_20261224.lrit", 3, false, 0), true);
  {
    LritFileBuilder dcs;
    dcs.Primary(kDcsFile).Annotation("DCS_26358120100.lrit").TimeStamp(kProductPassDay, later + 345)
        .Product(8, 0).Data(Text("DCS 0123456789 PLATFORM MESSAGES"));
    send.File(send.others, dcs, ReceivedName("DCS_26358120100.lrit", 8, false, 0), true);
  }
  {
    // The manifest entry is the whole LRIT file with the archive as its data field; the bulletins
    // inside get no entries of their own.
    Bytes zip = BuildZip(ProductPassArchiveBulletins());
    LritFileBuilder emwin;
    emwin.Primary(kTextFile).Annotation("A_EMWIN_20261224120100.lrit")
        .TimeStamp(kProductPassDay, later + 1000).Product(9, 10).Data(zip);
    send.File(send.others, emwin, ReceivedName("A_EMWIN_20261224120100.lrit", 9, false, 0), true);
  }
  {
    // The bulletins' packets are joined into one byte stream before cutting, so pieces are cut
    // from the stream as a whole and not per bulletin.
    Bytes stream;
    for (const auto& [name, content] : ProductPassStreamBulletins()) {
      Bytes packets = EmwinBulletin(name, content);
      stream.insert(stream.end(), packets.begin(), packets.end());
      pass.files.push_back({name, "emwin", EmwinBulletinFile(content)});
    }
    Bytes zis = BuildZip(ProductPassZisBulletins());
    Bytes packets = EmwinBulletin("RADUS1SV.ZIS", zis);
    stream.insert(stream.end(), packets.begin(), packets.end());
    // Sent as .ZIS but expected as .ZIP. The expected bytes go through EmwinBulletinFile, as for
    // the text bulletins.
    pass.files.push_back({"RADUS1SV.ZIP", "emwin", EmwinBulletinFile(zis)});
    // Two pieces' worth of zeros follow the last bulletin, so its packets do not end the stream
    // that gets cut.
    stream.resize(stream.size() + 2 * kEmwinPieceBytes, 0);
    uint16_t sequence = 0;
    // Queued directly instead of through Sender::File, because the carrier files are not expected
    // as output, only the bulletins in them. Each piece takes the next sequence number, from 0.
    for (const Bytes& piece : CutEmwinPieces(stream))
      send.mux.Queue(kVc, send.emwin.File(EmwinCarrierFile(piece, sequence++)));
  }
  // 400 s on: images still waiting for segments time out here.
  send.File(send.others,
            TextFile("ADMIN_MESSAGE_20261224.lrit", 1, kProductPassStartMs + 400000,
                     "ADMINISTRATIVE MESSAGE\r\nHRIT SERVICE NOTICE: NONE.\r\n"),
            ReceivedName("ADMIN_MESSAGE_20261224.lrit", 1, false, 0), true);
  // Must come after the administrative message: stamped 401 s in, it arrives once the clock has
  // already reached 400 s.
  if (o.order == SegmentOrder::Late) segment(13, 7, kProductPassStartMs + 401000);

  for (int i = 0; i < 3; ++i) {
    pass.frames.push_back(send.mux.FillFrame());
    ++pass.fillFrames;
  }
  for (const TransferFrame& f : send.mux.Flush(kVc)) pass.frames.push_back(f);
  // With the three in front, this brings fillFrames to 7.
  for (int i = 0; i < 4; ++i) {
    pass.frames.push_back(send.mux.FillFrame());
    ++pass.fillFrames;
  }
  return pass;
}

}  // namespace sim
