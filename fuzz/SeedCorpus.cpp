// Writes the seed corpus of every fuzz target, in the input layout each
// target reads, from streams the simulator builds.
// Usage: fuzz_seed_corpus OUTPUT_FOLDER   (writes OUTPUT_FOLDER/<target>/seed-*)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "simulator/CaduBuilder.h"
#include "simulator/Channel.h"
#include "simulator/CodedLink.h"
#include "simulator/EmwinBuilder.h"
#include "simulator/IqFormat.h"
#include "simulator/IqModulator.h"
#include "simulator/LritFileBuilder.h"
#include "simulator/Multiplexer.h"
#include "simulator/NrzmEncoder.h"
#include "simulator/Packetiser.h"
#include "simulator/Pass.h"
#include "simulator/RiceEncoder.h"

namespace fs = std::filesystem;
using sim::Bytes;

namespace {

// Set once by main before the first Write, which puts every path below it.
fs::path outRoot;

// Creates the target's folder when needed. Opening the file truncates it, so a second run replaces
// seeds of the same name.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  fs::create_directories(outRoot / target);
  std::ofstream(outRoot / target / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(size_t n, char first = 'A') {
  Bytes b(n);
  // Every 64th byte is a newline, the others step through 26 consecutive characters from `first`.
  // From 'A' these are the capitals; from 'K' they run past 'Z' up to 'd'.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 64 == 63 ? '\n' : first + i % 26);
  return b;
}

struct SeedFile {
  Bytes bytes;       // as written to disk
  size_t headerLength;
  uint16_t apid;
};

SeedFile TextFile() {
  sim::LritFileBuilder b;
  b.Primary(2).Annotation("SEED_TEXT.lrit").TimeStamp(1, 2).Product(7).Data(Text(1500));
  // Braced initialisers are evaluated left to right, so Build runs before HeaderLength.
  return {b.Build(), b.HeaderLength(), 300};
}

// An 8-bit image of 100 x 4 pixels, Rice-compressed one scan line a packet.
struct RiceImage {
  SeedFile first;  // the header records (the first packet's part of the file)
  std::vector<Bytes> lines;
};

RiceImage CompressedImage() {
  sim::RiceImageParameters params{49, 8, 16, 100};
  sim::LritFileBuilder b;
  // The data field is declared as the 3,200 bits of the uncompressed image, but no Data call
  // follows: the coded lines travel as separate pieces.
  b.Primary(sim::kImageFile).ImageStructure(8, 100, 4).Annotation("SEED_RICE.lrit")
      .Product(16, 1).Segment(1, 1, 3).Rice(49, 16, 1).DataFieldBits(100 * 4 * 8);
  RiceImage image{{b.Build(), b.HeaderLength(), 303}, {}};
  for (int line = 0; line < 4; ++line) {
    std::vector<uint32_t> samples(100);
    for (int x = 0; x < 100; ++x) samples[x] = static_cast<uint32_t>((x * 3 + line * 17) % 256);
    image.lines.push_back(sim::RiceEncodePacket(params, samples, sim::RiceOptionChoice::Random, line));
  }
  return image;
}

std::vector<sim::Packet> RicePackets(const RiceImage& image) {
  // The header records must come first, then the lines from top to bottom, which makes five pieces
  // for the four-line image.
  std::vector<Bytes> pieces = {image.first.bytes};
  pieces.insert(pieces.end(), image.lines.begin(), image.lines.end());
  return sim::Packetiser(image.first.apid).Pieces(pieces, 400);
}

SeedFile ImageFile() {
  sim::LritFileBuilder b;
  b.Primary(sim::kImageFile).ImageStructure(8, 64, 4).Navigation().Annotation("SEED_IMAGE.lrit")
      .Segment(4, 1, 10).Product(16).Data(Text(256, 'a'));
  return {b.Build(), b.HeaderLength(), 301};
}

// An EMWIN-type file: its data is 836 bytes of the EMWIN stream.
SeedFile EmwinCarrier(const Bytes& stream, size_t from) {
  // Starts as zeros, so a short tail is padded to the full 836 bytes. A 1000-byte stream makes two
  // carriers, the second with 164 stream bytes and 672 zeros.
  Bytes chunk(836, 0);
  for (size_t i = 0; i < 836 && from + i < stream.size(); ++i) chunk[i] = stream[from + i];
  sim::LritFileBuilder b;
  b.Primary(sim::kEmwinFile).Annotation("EMWIN_CARRIER.lrit").Data(chunk);
  return {b.Build(), b.HeaderLength(), 302};
}

std::vector<SeedFile> EmwinCarriers(const Bytes& stream) {
  std::vector<SeedFile> files;
  for (size_t at = 0; at < stream.size(); at += 836) files.push_back(EmwinCarrier(stream, at));
  return files;
}

std::vector<sim::Packet> Packets(const SeedFile& f, size_t maxUserData) {
  sim::Packetiser p(f.apid);
  return p.File(f.bytes, maxUserData, f.headerLength);
}

// fuzz_file_check: options, counter, APID, then per packet: flags, U, user data.
Bytes FileCheckInput(const std::vector<sim::Packet>& packets, uint16_t apid, uint8_t options) {
  // The APID's high byte is combined with 0x10: APID 300 (0x012C) is written as 0x11, 0x2C.
  Bytes in = {options, 5, static_cast<uint8_t>(apid >> 8 | 0x10), static_cast<uint8_t>(apid)};
  for (const sim::Packet& p : packets) {
    // Leaves out the 6-byte packet header and the last two bytes. A packet must have at least 8
    // bytes, or the unsigned subtraction wraps.
    size_t user = p.size() - 6 - 2;
    in.push_back(p[2] & 0xC0);
    // The length goes high byte first: 400 bytes of user data are written as 0x01, 0x90.
    in.push_back(static_cast<uint8_t>(user >> 8));
    in.push_back(static_cast<uint8_t>(user));
    in.insert(in.end(), p.begin() + 6, p.begin() + 6 + static_cast<ptrdiff_t>(user));
  }
  return in;
}

Bytes FileCheckInput(const SeedFile& f, size_t maxUserData, uint8_t options) {
  return FileCheckInput(Packets(f, maxUserData), f.apid, options);
}

// Frames of several files on three channels, interleaved, with fill.
std::vector<sim::TransferFrame> Frames(const std::vector<SeedFile>& files, sim::ZonePadding padding,
                                       const std::vector<sim::Packet>& extra = {}) {
  sim::Multiplexer mux;
  // Files go to the channels in turn, so the fourth shares channel 0 with the first and queues
  // behind it.
  for (size_t i = 0; i < files.size(); ++i) mux.Queue(static_cast<int>(i % 3), Packets(files[i], 700));
  mux.Queue(1, extra);
  std::vector<sim::TransferFrame> frames;
  bool more = true;
  while (more) {
    more = false;
    // Takes at most one frame per channel in each round, which interleaves the files. The loop
    // ends after a round in which no channel had anything pending.
    for (int vc = 0; vc < 3; ++vc)
      if (mux.Pending(vc)) {
        frames.push_back(mux.NextFrame(vc, padding));
        more = true;
      }
    // Tested once per round, not per frame. With three busy channels the rounds end at 3, 6 and 9
    // frames, and 9 % 5 == 4 adds the first fill frame as the tenth.
    if (frames.size() % 5 == 4) frames.push_back(mux.FillFrame());
  }
  return frames;
}

Bytes FramesInput(const std::vector<sim::TransferFrame>& frames, uint8_t options) {
  // Two leading bytes, then a record per frame: the low six bits of byte 1, the 11 bits held in
  // bytes 6 and 7, and everything from byte 8. An 892-byte frame shrinks to 887 bytes; its other
  // header bytes are not carried over.
  Bytes in = {options, 0x33};
  for (const sim::TransferFrame& f : frames) {
    in.push_back(f[1] & 0x3F);
    in.push_back(f[6] & 0x07);
    in.push_back(f[7]);
    in.insert(in.end(), f.begin() + 8, f.end());
  }
  return in;
}

// Takes `a` by value, so the caller's own buffer stays unchanged and can go into several seeds.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  outRoot = argv[1];

  Bytes emwinOnePart = sim::EmwinPacket("SEEDTEXT.TXT", 1, 1, Text(1024));
  Bytes emwinThree;
  for (int part = 1; part <= 3; ++part)
    emwinThree = Cat(emwinThree, sim::EmwinPacket("SEEDZIPS.ZIS", part, 3, Text(1024, 'K')));
  // Names off the usual pattern: one with parent-folder steps, one with an unusual extension. The
  // second packet is part 1 of 2, and its other part is not in the stream.
  Bytes emwinOdd = Cat(sim::EmwinPacket("../../A.TXT\0", 1, 1, Text(1024)),
                       sim::EmwinPacket("WEIRDEXT.ABC", 1, 2, Text(1024)));

  // The file layer.
  Write("fuzz_file_check", "seed-text", FileCheckInput(TextFile(), 8190, 3));
  // The same file as the seed before, but its 1,500 data bytes no longer fit one packet: at 400
  // bytes each they need at least four.
  Write("fuzz_file_check", "seed-text-segmented", FileCheckInput(TextFile(), 400, 3));
  Write("fuzz_file_check", "seed-image", FileCheckInput(ImageFile(), 100, 3));
  // Only the first carrier is used, so the EMWIN packet breaks off after 836 bytes, inside its
  // 1024 bytes of text.
  Write("fuzz_file_check", "seed-emwin", FileCheckInput(EmwinCarrier(emwinOnePart, 0), 8190, 7));
  const RiceImage rice = CompressedImage();
  Write("fuzz_file_check", "seed-rice", FileCheckInput(RicePackets(rice), rice.first.apid, 3));

  // Frames and the raw input.
  std::vector<SeedFile> files = {TextFile(), ImageFile()};
  for (const SeedFile& f : EmwinCarriers(emwinOnePart)) files.push_back(f);
  // The same files are framed twice, so the idle and zeros seeds differ in the padding alone.
  auto idle = Frames(files, sim::ZonePadding::Idle);
  auto zeros = Frames(files, sim::ZonePadding::Zeros);
  Write("fuzz_frames", "seed-idle", FramesInput(idle, 7));
  Write("fuzz_frames", "seed-zeros", FramesInput(zeros, 7));
  Write("fuzz_frames", "seed-emwin", FramesInput(Frames(EmwinCarriers(emwinThree), sim::ZonePadding::Idle), 7));
  // No files are queued here; the compressed image's packets go in as extras, all on channel 1.
  Write("fuzz_frames", "seed-rice", FramesInput(Frames({}, sim::ZonePadding::Idle, RicePackets(rice)), 7));

  // The Rice decoders: packets as they are, and round trips.
  for (size_t i = 0; i < rice.lines.size(); ++i)
    Write("fuzz_rice", "seed-decode-" + std::to_string(i), Cat({0, 49, 8, 16, 0, 100, 1}, rice.lines[i]));
  {
    struct Shape { uint8_t options, n, jIndex; uint16_t w; uint8_t lines; };
    const Shape shapes[] = {{49, 8, 1, 100, 1}, {0, 12, 0, 37, 3}, {48, 16, 2, 500, 2}, {16, 32, 3, 70, 1},
                            {32, 1, 1, 64, 4}, {49, 20, 1, 2100, 1}};
    int k = 0;
    for (const Shape& s : shapes) {
      // Seeding with the shape's index makes the corpus the same on every run.
      std::mt19937 rng(k);
      // Four bytes per sample whatever the sample width, lowest byte first as the values below
      // read them.
      Bytes samples = sim::RandomBytes(4u * s.w * s.lines, rng);
      // Clearing the two upper bytes keeps every sample below 65536, also for the 20- and 32-bit
      // shapes.
      for (size_t i = 0; i < samples.size(); i += 4) samples[i + 3] = samples[i + 2] = 0;  // smooth-ish
      // Sample width, columns and lines are stored minus one here, unlike in the decode seeds:
      // 2100 columns become 2099, written as 0x08, 0x33. Even shapes start with 1, odd ones with
      // 3.
      Write("fuzz_rice", "seed-round-trip-" + std::to_string(k),
            Cat({static_cast<uint8_t>(k % 2 ? 3 : 1), s.options, static_cast<uint8_t>(s.n - 1), s.jIndex,
                 static_cast<uint8_t>((s.w - 1) >> 8), static_cast<uint8_t>(s.w - 1), static_cast<uint8_t>(s.lines - 1)},
                samples));
      // The same packet for the decode mode.
      std::vector<uint32_t> values(s.w * s.lines);
      // The mask cuts each value to n bits: for n = 12 the shift by 20 leaves 0xFFF. It needs n
      // from 1 to 32, as shifting by 32 is undefined.
      for (size_t i = 0; i < values.size(); ++i)
        values[i] = (samples[4 * i] | samples[4 * i + 1] << 8) & (0xFFFFFFFFu >> (32 - s.n));
      // jIndex selects from this table, so it must stay within 0 to 3; index 1 means blocks of 16
      // samples.
      static const int kBlocks[] = {8, 16, 32, 64};
      Bytes packet = sim::RiceEncodePacket({s.options, s.n, kBlocks[s.jIndex], s.w}, values,
                                           sim::RiceOptionChoice::Random, k);
      // The decode layout takes plain values: the block size itself instead of its index, and
      // width and line count without the minus one.
      Write("fuzz_rice", "seed-decode-shape-" + std::to_string(k),
            Cat({0, s.options, s.n, static_cast<uint8_t>(kBlocks[s.jIndex]), static_cast<uint8_t>(s.w >> 8),
                 static_cast<uint8_t>(s.w), s.lines},
                packet));
      // The index names both seeds, seeds the generator and alternates the round-trip mode, so it
      // moves on only after both are written.
      ++k;
    }
  }

  Bytes cadus = sim::BuildCaduStream(idle);
  // At most 15 whole CADUs of 1024 bytes. The sections below cut their input from this buffer too,
  // and the NRZ-M seed takes 2,048 bytes without a check, so it must not become shorter than that.
  cadus.resize(std::min<size_t>(cadus.size(), 15 * 1024));
  Write("fuzz_raw_input", "seed-aligned", Cat({0, 1, 2, 3}, cadus));
  Write("fuzz_raw_input", "seed-relocating", Cat({0x85, 7, 0, 0}, cadus));
  // A 3-bit shift takes the markers off the byte boundaries, and the inversion then flips every
  // bit.
  Write("fuzz_raw_input", "seed-shifted-inverted", Cat({0, 9, 9, 9}, sim::Invert(sim::ShiftBits(cadus, 3))));

  // The station's chain in each input form (byte 0: soft, soft-i8,
  // soft-f32, bits, cadu, cadu-plain, vcdu): a few frames as CADUs, as
  // bare transfer frames, and NRZ-M coded as soft symbols, with a slip.
  {
    Bytes few(cadus.begin(), cadus.begin() + std::min<size_t>(cadus.size(), 4 * 1024));
    Write("fuzz_chain_input", "seed-cadu", Cat({4, 1, 2, 3}, few));
    Write("fuzz_chain_input", "seed-cadu-plain", Cat({5, 1, 2, 3}, few));
    Bytes frames;
    // Skips the 4-byte marker and keeps the 892 bytes of the transfer frame; the remaining 128
    // bytes of the 1024 are parity. The loop condition drops an incomplete last CADU.
    for (size_t at = 0; at + 1024 <= few.size(); at += 1024)
      frames.insert(frames.end(), few.begin() + std::ptrdiff_t(at + 4), few.begin() + std::ptrdiff_t(at + 4 + 892));
    Write("fuzz_chain_input", "seed-vcdu", Cat({6, 4, 5, 6}, frames));
    Bytes line(few.begin(), few.begin() + std::min<size_t>(few.size(), 2 * 1024));
    sim::NrzmEncoder nrzm;
    // Encodes in place and must come before the soft symbols are made; both soft seeds use this
    // one encoded line.
    nrzm.Encode(line.data(), line.size());
    sim::ChannelOptions channel;
    channel.ebN0dB = 4;
    Write("fuzz_chain_input", "seed-soft", Cat({0, 7, 0, 1}, sim::PassSoftSymbols(line, channel)));
    // Set after the first soft seed is written, so only the second contains slips.
    channel.slipEvery = 9000;
    Write("fuzz_chain_input", "seed-soft-slip", Cat({0, 3, 2, 1}, sim::PassSoftSymbols(line, channel)));
  }

  // The demodulator: a clean BPSK signal as rtl_sdr bytes, at the rates the
  // first byte picks (1000 symbols/s, 2.81 samples per symbol, no search),
  // and as raw floats (a small carrier offset, searched for).
  {
    std::mt19937 rng(5);
    Bytes bits(2900);
    for (auto& b : bits) b = static_cast<uint8_t>(rng() & 1u);
    sim::IqOptions o;
    o.symbolRate = 1000;
    o.sampleRate = 1000 * 2.81;
    o.esN0Db = 10;
    o.levelDb = -10;
    sim::IqModulator modulator(o);
    std::vector<std::complex<float>> iq;
    // 2,900 symbols at 2.81 samples each come to about 8,149 samples, just under the 8,190 kept
    // below.
    modulator.ModulateHard(bits.data(), bits.size(), iq);
    Bytes cu8;
    sim::AppendIq(sim::IqFormat::Cu8, iq.data(), std::min<size_t>(iq.size(), 8190), cu8);
    Write("fuzz_phasor", "seed-cu8", Cat({2 << 3, 1, 2, 3}, cu8));
    // The first modulator was built before this change, so the offset applies only to the second
    // one.
    o.carrierHz = 50;
    sim::IqModulator shifted(o);
    // Without this the cu8 seed's samples could end up in the float seed.
    iq.clear();
    shifted.ModulateHard(bits.data(), 700, iq);
    Bytes cf32;
    sim::AppendIq(sim::IqFormat::Cf32, iq.data(), std::min<size_t>(iq.size(), 2040), cf32);
    Write("fuzz_phasor", "seed-cf32", Cat({0x80 | 1 << 5 | 2 << 3, 4, 5, 6}, cf32));
  }

  // The EMWIN stream.
  Write("fuzz_emwin", "seed-one-part", Cat({0, 0, 0, 0}, emwinOnePart));
  Write("fuzz_emwin", "seed-three-parts", Cat({0, 0, 0, 0}, emwinThree));
  // Starts 2,000 bytes before the end of the 400,000-byte ring: wraps.
  Write("fuzz_emwin", "seed-wrap", Cat({0x30, 0x15, 0x06, 1}, emwinThree));
  Write("fuzz_emwin", "seed-odd-names", Cat({0, 0, 0, 6}, emwinOdd));

  // The Reed-Solomon decoder: an encoded block with 16 errors in codeword 0,
  // and one with 17.
  for (int errors : {16, 17}) {
    Bytes in = {1};
    in.insert(in.end(), cadus.begin() + 4 + 8, cadus.begin() + 4 + 8 + 892);
    for (int e = 0; e < errors; ++e) {
      // Multiples of four stay in codeword 0 of the four interleaved ones. Steps of 13 spread the
      // errors without repeating a position: e = 1 gives 52, e = 16 gives 832.
      int position = 4 * (e * 13 % 255);
      // Low byte first, unlike the lengths in the file-check input: 832 is written as 0x40, 0x03.
      in.push_back(static_cast<uint8_t>(position));
      in.push_back(static_cast<uint8_t>(position >> 8));
      // Cut to a byte the value still never becomes zero: e = 14 gives 0xFF, e = 15 gives 0x10 and
      // e = 16 gives 0x21.
      in.push_back(static_cast<uint8_t>(0x11 * (e + 1)));
    }
    // Sixteen errors are the most a codeword can have corrected, so the two seeds sit on either
    // side of the limit.
    Write("fuzz_reedsolomon", "seed-errors-" + std::to_string(errors), in);
  }

  // The decoders: a noisy coded CADU, and an NRZ-M-coded stretch of CADUs.
  {
    // The fixed seed gives the same noise in every corpus.
    sim::Channel channel({.ebN0dB = 3.0, .seed = 7});
    Bytes soft = sim::CodedSoftSymbols(Bytes(cadus.begin(), cadus.begin() + 128), channel);
    Write("fuzz_viterbi", "seed-noisy", Cat({0x05, 17}, soft));
    Bytes nrzm(cadus.begin(), cadus.begin() + 2048);
    // Works in place on a copy, so `cadus` itself stays uncoded.
    sim::NrzmEncoder().Encode(nrzm.data(), nrzm.size());
    Write("fuzz_nrzm", "seed-cadus", Cat({1, 2, 3}, nrzm));
  }
  return 0;
}
