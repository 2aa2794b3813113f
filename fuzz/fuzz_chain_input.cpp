// Arbitrary bytes through the station's receive chain in every input form
// `receive` reads (soft symbols as bytes and floats, decoded bits, CADUs,
// plain CADUs, bare transfer frames), in blocks of fuzzed sizes. For the
// symbol forms the same stream also goes through the chain with the decoder
// on its own thread, which must hand the processor exactly what the decoder
// on the chain's thread does.
//
// Input: byte 0 chooses the form, bytes 1..3 seed the block sizes, the rest
// is the stream.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/common/BlockSizes.h"
#include "fuzz/common/FuzzProcessor.h"
#include "lritrx/ChainReceiver.h"

namespace {

constexpr lritrx::SymbolFormat kForms[] = {
    lritrx::SymbolFormat::Soft, lritrx::SymbolFormat::SoftI8, lritrx::SymbolFormat::SoftF32,
    lritrx::SymbolFormat::Bits, lritrx::SymbolFormat::Cadu,   lritrx::SymbolFormat::CaduPlain,
    lritrx::SymbolFormat::Vcdu,
};

lritrx::ChainCounts Receive(lritrx::SymbolFormat form, bool decodeAhead, const std::vector<uint8_t>& stream,
                            uint32_t seed) {
  static std::FILE* quiet = std::fopen("/dev/null", "w");
  Sarnavel::Settings settings;
  settings.lritFolder = "LRIT/";
  settings.emwinFolder = "EMWIN/";
  settings.logPath = "testBER.log";
  settings.console = quiet;
  settings.syncFiles = false;
  settings.fileWritten = [](const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  };
  lritrx::ChainOptions options;
  options.format = form;
  options.nrzm = lritrx::IsSymbols(form);
  options.decodeAhead = decodeAhead;
  lritrx::ChainReceiver chain(options, settings);
  fuzz::BlockSizes sizes(seed);
  for (size_t pos = 0; pos < stream.size();) {
    const int n = sizes.Next(stream.size() - pos);
    if (n <= 0) continue;
    chain.Feed(stream.data() + pos, size_t(n));
    pos += size_t(n);
  }
  chain.Finish();
  return chain.counts();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const bool folders = [] {
    std::filesystem::create_directories("LRIT");
    std::filesystem::create_directories("EMWIN");
    return true;
  }();
  (void)folders;
  const lritrx::SymbolFormat form = kForms[data[0] % std::size(kForms)];
  const uint32_t seed = data[1] | data[2] << 8 | data[3] << 16;
  const std::vector<uint8_t> stream(data + 4, data + size);
  const lritrx::ChainCounts c = Receive(form, false, stream, seed);

  if (c.inputBytes != stream.size()) fuzz::Fail("input bytes miscounted");
  using F = lritrx::SymbolFormat;
  switch (form) {
    case F::Soft:
    case F::SoftI8:
    case F::SoftF32: {
      const uint64_t symbols = form == F::SoftF32 ? stream.size() / 4 : stream.size();
      if (c.symbols != symbols) fuzz::Fail("symbols miscounted");
      // Eight bytes a block, the last one or two completed at the end.
      if (c.decodedBytes % 8 != 0 || c.decodedBytes > 8 * (symbols / 128 + 2))
        fuzz::Fail("more decoded than the symbols hold");
      const lritrx::ChainCounts ahead = Receive(form, true, stream, seed ^ 0x5A5A5A);
      if (ahead.decodedBytes != c.decodedBytes || ahead.pairingResyncs != c.pairingResyncs ||
          ahead.symbolsChecked != c.symbolsChecked || ahead.symbolsCorrected != c.symbolsCorrected)
        fuzz::Fail("the decoder ahead decoded otherwise");
      break;
    }
    case F::Bits:
    case F::Cadu:
      if (c.decodedBytes != stream.size()) fuzz::Fail("decoded bytes miscounted");
      break;
    case F::CaduPlain:
    case F::Vcdu: {
      const size_t record = form == F::Vcdu ? 892 : 1024;
      if (c.decodedBytes != stream.size() / record * 1024) fuzz::Fail("restored CADUs miscounted");
      break;
    }
  }
  return 0;
}
