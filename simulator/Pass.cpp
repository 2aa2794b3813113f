#include "simulator/Pass.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "Ombrith/Ombrith.h"
#include "simulator/CaduBuilder.h"
#include "simulator/EarthDisk.h"
#include "simulator/EmwinBuilder.h"
#include "simulator/EmwinCarrier.h"
#include "simulator/ImagePayloads.h"
#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/NrzmEncoder.h"
#include "simulator/Packetiser.h"
#include "simulator/RiceEncoder.h"
#include "simulator/StoredZip.h"

namespace sim {
namespace {

constexpr uint16_t kFullDiskProduct = 16;  // the receiver numbers its segments
constexpr uint16_t kHritEmwinProduct = 9;
// Compression codes of record 129.
constexpr uint8_t kJpegCompression = 2;
constexpr uint8_t kGifCompression = 5;
constexpr uint8_t kZipCompression = 10;
// Compression flag of the image structure record for a lossy (JPEG) image.
constexpr uint8_t kLossyImage = 2;
constexpr uint16_t kPlainImageProduct = 6;
constexpr uint16_t kTextProduct = 1;
constexpr uint8_t kTextFile = 2;

// Virtual channels and APIDs of the pass.
constexpr int kImageVc = 0, kPlainVc = 1, kEmwinVc = 2;
constexpr uint16_t kDiskApid = 100, kPlainApid = 200, kTextApid = 201, kEmwinApid = 300;
constexpr uint16_t kJpegApid = 202, kGifApid = 203, kZipApid = 301, kLayoutApid = 204;

// LRIT's Rice settings: predictor, 16 samples a block, one line a packet.
constexpr uint16_t kRiceFlags = 49;
constexpr uint8_t kRiceBlock = 16;

// The name the receiver gives a file whose annotation is `annotation`
// (ending in ".lrit"): product 16, and every file of more than one segment,
// gets the segment number + 1 in two digits.
std::string ReceivedName(const std::string& annotation, uint16_t product, int segment,
                         int segments = 1) {
  std::string stem = annotation.substr(0, annotation.size() - 5);
  if (product != kFullDiskProduct && segments <= 1) return stem + ".lrit";
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", segment + 101);
  return stem + "_" + std::string(digits + 1, 2) + ".lrit";
}

struct Sizes {
  int diskSide, diskSegments, plainColumns, plainLines;
};

Sizes SizesOf(PassContent content) {
  if (content == PassContent::Full) return {1000, 4, 400, 300};
  return {200, 2, 64, 48};
}

// Scheduled packets of each channel, sent round robin.
class Schedule {
 public:
  void Add(int vcid, const std::vector<Packet>& packets) {
    mux_.Queue(vcid, packets);
    if (std::find(channels_.begin(), channels_.end(), vcid) == channels_.end())
      channels_.push_back(vcid);
  }

  void Frames(Pass& pass, int fillEvery) {
    auto fill = [&] {
      pass.frames.push_back(mux_.FillFrame());
      ++pass.fillFrames;
    };
    // Lead-in: the receiver locks on these; lead-out: they push the last data
    // frames through the decoder's latency and the receiver's look-ahead.
    for (int i = 0; i < 3; ++i) fill();
    size_t sent = 0;
    bool pending = true;
    while (pending) {
      pending = false;
      for (int vcid : channels_) {
        if (mux_.Pending(vcid) == 0) continue;
        pending = true;
        pass.frames.push_back(mux_.NextFrame(vcid));
        if (++sent % size_t(fillEvery) == 0) fill();
      }
    }
    for (int i = 0; i < 4; ++i) fill();
  }

 private:
  Multiplexer mux_{42};
  std::vector<int> channels_;
};

// The disk in segments, each line Rice-compressed into a packet of its own
// behind a first packet that holds the header records. The receiver writes
// the headers as sent and the lines expanded.
void AddDiskSegments(Pass& pass, Schedule& schedule, const Sizes& sizes, uint32_t seed,
                     uint16_t product) {
  const int side = sizes.diskSide, segments = sizes.diskSegments;
  const int segLines = side / segments;
  std::vector<uint8_t> disk = EarthDiskImage(side, side, seed);
  Packetiser packetiser(kDiskApid);
  const std::string annotation = "sim_fd_disk.lrit";
  RiceImageParameters rice;
  rice.options = kRiceFlags;
  rice.bitsPerSample = 8;
  rice.pixelsPerBlock = kRiceBlock;
  rice.pixelsPerScanline = side;
  for (int s = 0; s < segments; ++s) {
    LritFileBuilder file;
    file.Primary(kImageFile)
        .ImageStructure(8, uint16_t(side), uint16_t(segLines), 1)
        .Navigation("GEOS(-075.0)", 0x00140000, 0xFFEC0000, uint32_t(side / 2), uint32_t(side / 2))
        .Annotation(annotation)
        .TimeStamp(uint16_t(21000 + s), 43200000u)
        .Segment(uint16_t(s), 1, uint16_t(segments), 0, uint16_t(s * segLines), uint16_t(side),
                 uint16_t(side))
        .Product(product, 1)
        .Rice(kRiceFlags, kRiceBlock, 1)
        .DataFieldBits(uint64_t(side) * uint64_t(segLines) * 8);  // as expanded
    std::vector<uint8_t> headers = file.Build();
    std::vector<std::vector<uint8_t>> pieces = {headers};
    std::vector<uint8_t> expected = headers;
    for (int y = 0; y < segLines; ++y) {
      auto row = disk.begin() + ptrdiff_t(size_t(s * segLines + y) * side);
      std::vector<uint32_t> samples(row, row + side);
      pieces.push_back(RiceEncodePacket(rice, samples));
      std::vector<uint8_t> lineBytes = RiceExpandedBytes(rice, samples);
      expected.insert(expected.end(), lineBytes.begin(), lineBytes.end());
    }
    schedule.Add(kImageVc, packetiser.Pieces(pieces, expected.size()));
    pass.files.push_back({ReceivedName(annotation, product, s, segments), "lrit", expected});
  }
}

std::vector<uint8_t> PlainImagePixels(int columns, int lines) {
  // Diagonal bands and a frame: easy to recognise when rendered.
  std::vector<uint8_t> pixels(size_t(columns) * lines);
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < columns; ++x) {
      bool border = x < 2 || y < 2 || x >= columns - 2 || y >= lines - 2;
      pixels[size_t(y) * columns + x] = border ? 255 : uint8_t(((x + y) * 4) & 0xFF);
    }
  return pixels;
}

void AddPlainImageAndText(Pass& pass, Schedule& schedule, const Sizes& sizes) {
  Packetiser imagePackets(kPlainApid), textPackets(kTextApid);

  const std::string imageName = "sim_plain_image.lrit";
  LritFileBuilder image;
  image.Primary(kImageFile)
      .ImageStructure(8, uint16_t(sizes.plainColumns), uint16_t(sizes.plainLines), 0)
      .Annotation(imageName)
      .TimeStamp(21000, 1000)
      .Product(kPlainImageProduct, 0)
      .Data(PlainImagePixels(sizes.plainColumns, sizes.plainLines));
  std::vector<uint8_t> imageBytes = image.Build();

  const std::string textName = "sim_admin_message.lrit";
  std::string message =
      "ADMINISTRATIVE MESSAGE\r\n"
      "This pass was made by the station simulator. Every file in it is listed\r\n"
      "in the manifest beside the symbol file, with the SHA-256 of its bytes.\r\n";
  LritFileBuilder text;
  text.Primary(kTextFile)
      .Annotation(textName)
      .TimeStamp(21000, 2000)
      .Product(kTextProduct, 0)
      .Data(std::vector<uint8_t>(message.begin(), message.end()));
  std::vector<uint8_t> textBytes = text.Build();

  // Both APIDs share one channel, their packets interleaved.
  std::vector<Packet> a = imagePackets.File(imageBytes, 2000, image.HeaderLength());
  std::vector<Packet> b = textPackets.File(textBytes, 100, text.HeaderLength());
  std::vector<Packet> mixed;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    if (i < a.size()) mixed.push_back(a[i]);
    if (i < b.size()) mixed.push_back(b[i]);
  }
  schedule.Add(kPlainVc, mixed);
  pass.files.push_back({ReceivedName(imageName, kPlainImageProduct, 0), "lrit", imageBytes});
  pass.files.push_back({ReceivedName(textName, kTextProduct, 0), "lrit", textBytes});
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// EMWIN bulletins as the broadcast carries them: a stream of packets cut
// into 836-byte pieces, each in an unsegmented type-214 LRIT file.
void AddEmwin(Pass& pass, Schedule& schedule, PassContent content, uint32_t seed) {
  struct Bulletin {
    std::string name, written;
    std::vector<uint8_t> content;
  };
  // The stream's compressed bulletins come as ZIS files: a ZIP archive of
  // the bulletin of the same stem, which the receiver keeps as .ZIP.
  std::vector<uint8_t> radar = Text("RADAR SUMMARY\r\nNATIONAL WEATHER SERVICE\r\n");
  std::vector<uint8_t> body = EmwinText(content == PassContent::Full ? 3000 : 1500, seed + 5);
  radar.insert(radar.end(), body.begin(), body.end());
  std::vector<uint8_t> archive = StoredZip({{"RADUS1SV.TXT", radar}});
  std::vector<Bulletin> bulletins = {
      {"ZFPSFOCA.TXT", "ZFPSFOCA.TXT",
       Text("ZONE FORECAST PRODUCT\r\nNATIONAL WEATHER SERVICE\r\nTONIGHT...CLEAR. LOWS 50.\r\n")},
      {"AFDBOXMA.TXT", "AFDBOXMA.TXT",
       EmwinText(content == PassContent::Full ? 5000 : 2100, seed + 3)},  // several parts
      {"RADUS1SV.ZIS", "RADUS1SV.ZIP", archive},                          // kept as ZIP
  };
  std::vector<uint8_t> stream;
  for (const Bulletin& b : bulletins) {
    std::vector<uint8_t> packets = EmwinBulletin(b.name, b.content);
    stream.insert(stream.end(), packets.begin(), packets.end());
    pass.files.push_back({b.written, "emwin", EmwinBulletinFile(b.content)});
  }
  // A packet is taken once its header and data and a few bytes beyond are
  // in; trailing zero pieces bring the last one in.
  stream.resize(stream.size() + 2 * kEmwinPieceBytes, 0);

  Packetiser packetiser(kEmwinApid);
  uint16_t sequence = 0;
  for (const Bytes& piece : CutEmwinPieces(stream))
    schedule.Add(kEmwinVc, packetiser.File(EmwinCarrierFile(piece, sequence++)));
}

// One file of its own APID on the plain channel.
void AddFile(Pass& pass, Schedule& schedule, uint16_t apid, const LritFileBuilder& builder,
             const std::string& name) {
  Packetiser packets(apid);
  std::vector<uint8_t> bytes = builder.Build();
  schedule.Add(kPlainVc, packets.File(bytes, 4000, builder.HeaderLength()));
  pass.files.push_back({name, "lrit", bytes});
}

void AddCompressedImages(Pass& pass, Schedule& schedule, const Sizes& sizes, const PassExtras& extras) {
  const int w = sizes.plainColumns, h = sizes.plainLines;
  std::vector<uint8_t> pixels = PlainImagePixels(w, h);
  if (extras.jpegImage) {
    LritFileBuilder b;
    b.Primary(kImageFile)
        .ImageStructure(8, uint16_t(w), uint16_t(h), kLossyImage)
        .Annotation("sim_jpeg_image.lrit")
        .TimeStamp(21000, 3000)
        .Product(kPlainImageProduct, kJpegCompression)
        .Data(EncodeJpeg(w, h, pixels));
    AddFile(pass, schedule, kJpegApid, b, "sim_jpeg_image.lrit");
  }
  if (extras.gifImage) {
    LritFileBuilder b;
    b.Primary(kImageFile)
        .ImageStructure(8, uint16_t(w), uint16_t(h), 0)
        .Annotation("sim_gif_image.lrit")
        .TimeStamp(21000, 4000)
        .Product(kPlainImageProduct, kGifCompression)
        .Data(EncodeGif(w, h, pixels));
    AddFile(pass, schedule, kGifApid, b, "sim_gif_image.lrit");
  }
  if (extras.otherLayouts) {
    // Another agency's layouts: segment 1 of 4, line 1, in a 7-byte record,
    // and a text in record 131; the annotation after them names the file.
    const std::string text = "COMPRESSION:=NONE;00";
    LritFileBuilder b;
    b.Primary(kImageFile)
        .ImageStructure(8, uint16_t(w), uint16_t(h), 0)
        .Record(kSegmentIdentification, {1, 4, 0, 1})
        .Record(kRiceCompression, std::vector<uint8_t>(text.begin(), text.end() - 2))
        .Annotation("sim_other_layout.lrit")
        .Product(kPlainImageProduct, 0)
        .Data(pixels);
    AddFile(pass, schedule, kLayoutApid, b, "sim_other_layout.lrit");
  }
}

// HRIT EMWIN: bulletins packed in a ZIP file, sent as a text file of product 9.
void AddEmwinZip(Pass& pass, Schedule& schedule, uint32_t seed) {
  std::vector<ZipMember> members = {
      {"ZFPOKXNY.TXT", Text("ZONE FORECAST PRODUCT\r\nNATIONAL WEATHER SERVICE NEW YORK NY\r\n"
                            "TODAY...SUNNY. HIGHS 40.\r\n")},
      {"AFDOKXNY.TXT", EmwinText(1800, seed + 11)},
  };
  LritFileBuilder b;
  b.Primary(kTextFile)
      .Annotation("A_EMWIN_BULLETINS_SIM.lrit")
      .TimeStamp(21000, 5000)
      .Product(kHritEmwinProduct, kZipCompression)
      .Data(StoredZip(members));
  Packetiser packets(kZipApid);
  std::vector<uint8_t> bytes = b.Build();
  schedule.Add(kEmwinVc, packets.File(bytes, 4000, b.HeaderLength()));
  pass.files.push_back({"A_EMWIN_BULLETINS_SIM.lrit", "lrit", bytes});
}

}  // namespace

Pass BuildPass(PassContent content, uint32_t seed) { return BuildPass(content, seed, PassExtras{}); }

Pass BuildPass(PassContent content, uint32_t seed, const PassExtras& extras) {
  Pass pass;
  Schedule schedule;
  Sizes sizes = SizesOf(content);
  AddDiskSegments(pass, schedule, sizes, seed, extras.diskProduct);
  AddPlainImageAndText(pass, schedule, sizes);
  AddCompressedImages(pass, schedule, sizes, extras);
  AddEmwin(pass, schedule, content, seed);
  if (extras.emwinZip) AddEmwinZip(pass, schedule, seed);
  schedule.Frames(pass, 10);
  return pass;
}

std::vector<uint8_t> PassLineBits(const Pass& pass) {
  std::vector<uint8_t> bits = BuildCaduStream(pass.frames);
  NrzmEncoder nrzm;
  nrzm.Encode(bits.data(), bits.size());
  return bits;
}

std::vector<uint8_t> PassSoftSymbols(const std::vector<uint8_t>& lineBits,
                                     const ChannelOptions& options) {
  Ombrith::Ombrith encoder;
  Channel channel(options);
  std::vector<uint8_t> soft;
  soft.reserve(lineBits.size() * 16 + 16);
  // Encoded a CADU at a time as one continuous stream: each piece starts from
  // the register the last one left, and only the final piece has a tail.
  constexpr size_t kPiece = 1024;
  std::vector<uint8_t> hard(16 * kPiece + 12);
  uint32_t state = 0;
  for (size_t at = 0; at < lineBits.size(); at += kPiece) {
    size_t n = std::min(kPiece, lineBits.size() - at);
    bool last = at + n == lineBits.size();
    encoder.Encode27(hard.data(), lineBits.data() + at, uint32_t(n), state, 0);
    channel.Transmit(hard.data(), 16 * n + (last ? 12 : 0), soft);
    state = lineBits[at + n - 1] & 0x3F;
  }
  return soft;
}

}  // namespace sim
