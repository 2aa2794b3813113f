#pragma once
// A whole synthetic LRIT pass, from content to the soft symbols a
// demodulator would hand the receiver: LRIT files -> packets -> M_PDU frames
// on several virtual channels (with fill frames) -> CADUs -> NRZ-M ->
// convolutional code -> channel. Beside the symbols it keeps the manifest:
// every file the receiver must write, under which name and with which bytes
// (what the product stage unpacks from the ZIP archives among them is known
// from their members).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/Channel.h"
#include "simulator/TransferFrame.h"

namespace sim {

enum class PassContent {
  Full,   // about 1000 x 1000 pixel disk in four segments, and everything else
  Small,  // the same mix at a fraction of the size, for quick runs and tests
};

struct ExpectedFile {
  std::string name;    // file name the receiver gives it
  std::string folder;  // "lrit" or "emwin"
  std::vector<uint8_t> bytes;
};

struct Pass {
  std::vector<TransferFrame> frames;  // in sending order, fill frames included
  size_t fillFrames = 0;
  std::vector<ExpectedFile> files;
};

// What a pass may carry beyond its usual mix, as other broadcasts send it.
struct PassExtras {
  uint16_t diskProduct = 16;  // product number of the segmented disk (record 129)
  bool jpegImage = false;     // an image whose data field is a JPEG file
  bool gifImage = false;      // an image whose data field is a GIF file (as NWS images come)
  bool emwinZip = false;      // HRIT EMWIN: bulletins in a ZIP file (file type 2, product 9, compression 10)
  bool otherLayouts = false;  // an image with a 7-byte segment record and a 21-byte text record 131
};

Pass BuildPass(PassContent content, uint32_t seed = 1);
Pass BuildPass(PassContent content, uint32_t seed, const PassExtras& extras);

// The pass as the packed bit stream after the NRZ-M encoder: CADUs back to
// back.
std::vector<uint8_t> PassLineBits(const Pass& pass);

// Convolutionally encodes `lineBits` as one continuous stream (zero tail at
// the end) and sends it through the channel: offset-binary soft symbols.
std::vector<uint8_t> PassSoftSymbols(const std::vector<uint8_t>& lineBits,
                                     const ChannelOptions& channel);

}  // namespace sim
