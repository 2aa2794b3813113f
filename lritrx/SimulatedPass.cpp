/*
 * Builds a pass, renders it in the requested symbol format and records in a manifest what was
 * sent. Simulate branches on the format: the frame-level forms are made straight from the pass's
 * frames, while the soft forms go through line coding and the channel model. ParseContent fills
 * the content and payload choices that Simulate reads later.
 */
#include "lritrx/SimulatedPass.h"

#include <bit>

#include "lritrx/input/FloatSymbols.h"
#include "simulator/CaduBuilder.h"
#include "simulator/Sha256.h"

namespace lritrx {
namespace {

// Soft symbols as little-endian floats on the scale soft-f32 input reads.
std::vector<uint8_t> FloatsFromSoft(const std::vector<uint8_t>& soft) {
  std::vector<uint8_t> out(soft.size() * 4);
  for (size_t i = 0; i < soft.size(); ++i) {
    // Soft 255 becomes 127 and so 1.0, 128 becomes 0, and 0 becomes -128/127, just beyond -1.
    float f = float(SignedFromSoft(soft[i])) / kFloatFullScale;
    uint32_t bits = std::bit_cast<uint32_t>(f);
    // Shifting the bits out gives little-endian order on any host: 1.0 is 0x3F800000 and is
    // written 00 00 80 3F.
    for (int b = 0; b < 4; ++b) out[4 * i + size_t(b)] = uint8_t(bits >> (8 * b));
  }
  return out;
}

}  // namespace

const char* const kContentHelp =
    "full (default) or small (the same mix, a fraction of the\n"
    "                 size), then payloads if wanted, comma-separated: jpeg (an\n"
    "                 image sent as a JPEG file), gif (one sent as a GIF file),\n"
    "                 emwin-zip (HRIT EMWIN bulletins in a ZIP file), other-layouts\n"
    "                 (another agency's 7-byte segment record and 21-byte text\n"
    "                 record 131), all (every one); e.g. small,jpeg,emwin-zip";

// Payload flags are switched on but not cleared, and words before a bad one have already changed
// `options`; on false the caller should not use it.
bool ParseContent(const std::string& text, SimulationOptions& options, std::string& error) {
  std::stringstream words(text);
  std::string word;
  bool first = true;
  // An empty text yields no word at all and is caught after the loop. In "small,,gif" the empty
  // middle word is refused as an unknown payload, while a trailing comma adds no word.
  while (std::getline(words, word, ',')) {
    if (first) {
      first = false;
      if (word == "full") options.content = sim::PassContent::Full;
      else if (word == "small") options.content = sim::PassContent::Small;
      else {
        error = "--content must start with full or small, not '" + word + "'";
        return false;
      }
      continue;
    }
    sim::PassExtras& x = options.extras;
    if (word == "jpeg") x.jpegImage = true;
    else if (word == "gif") x.gifImage = true;
    else if (word == "emwin-zip") x.emwinZip = true;
    else if (word == "other-layouts") x.otherLayouts = true;
    else if (word == "all") x.jpegImage = x.gifImage = x.emwinZip = x.otherLayouts = true;
    else {
      error = "unknown --content payload '" + word + "' (jpeg, gif, emwin-zip, other-layouts, all)";
      return false;
    }
  }
  if (first) {
    error = "--content must be full or small";
    return false;
  }
  return true;
}

SimulatedPass Simulate(const SimulationOptions& options) {
  SimulatedPass out;
  // A product pass takes precedence, and `content` and `extras` are then not used. Otherwise the
  // low 32 bits of the seed go into building the pass, while the channel receives the full
  // options.
  out.pass = options.products ? sim::BuildProductPass(*options.products)
                              : sim::BuildPass(options.content, uint32_t(options.channel.seed), options.extras);
  if (options.format == SymbolFormat::Cadu || options.format == SymbolFormat::Bits) {
    // CADUs as the frame processor reads them: no line code, no channel.
    out.stream = sim::BuildCaduStream(out.pass.frames);
  } else if (options.format == SymbolFormat::Vcdu) {
    // Frames are laid end to end without markers, so a reader must rely on their fixed length.
    for (const auto& frame : out.pass.frames) out.stream.insert(out.stream.end(), frame.begin(), frame.end());
  } else if (options.format == SymbolFormat::CaduPlain) {
    out.stream = sim::BuildCaduStream(out.pass.frames);
    const auto& pn = sim::PseudoNoise();
    // XOR with the same sequence undoes the randomising. The offset of 4 leaves each sync marker
    // as it is, and the sequence restarts with every CADU.
    for (size_t at = 0; at < out.stream.size(); at += sim::kCaduBytes)
      for (int i = 0; i < sim::kCodeBlockBytes; ++i) out.stream[at + 4 + size_t(i)] ^= pn[size_t(i)];
  } else {
    // Noise, slips and inversion enter in this branch alone, yet the manifest below records the
    // channel settings for every format.
    out.stream = sim::PassSoftSymbols(sim::PassLineBits(out.pass), options.channel);
    // The channel's offset-binary bytes are re-coded in place: 128 becomes 0 and 255 becomes 127.
    // The float conversion below expects the offset-binary form, which holds because the two
    // formats exclude each other.
    if (options.format == SymbolFormat::SoftI8)
      for (uint8_t& s : out.stream) s = uint8_t(SignedFromSoft(s));
    if (options.format == SymbolFormat::SoftF32) out.stream = FloatsFromSoft(out.stream);
  }

  sim::Manifest& m = out.manifest;
  m.format = FormatName(options.format);
  m.ebn0 = options.channel.ebN0dB;
  m.seed = options.channel.seed;
  m.inverted = options.channel.inverted;
  m.slipEvery = options.channel.slipEvery;
  m.frames = out.pass.frames.size();
  m.fillFrames = out.pass.fillFrames;
  // Sizes and hashes come from the files as built, before any channel damage, so received files
  // can be compared with them.
  for (const auto& f : out.pass.files)
    m.files.push_back({f.name, f.folder, f.bytes.size(), sim::Sha256Hex(f.bytes)});
  return out;
}

}  // namespace lritrx
