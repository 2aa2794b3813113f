// The decoder on its own thread, ahead of the chain, hands the processor
// the same bytes in the same order as the decoder on the chain's thread:
// across slips (which restart the decoder part way through the runs
// decoded ahead), a stream starting between the symbols of a pair, one
// ending on a run's last symbol, noise, and any size of the pieces the
// stream arrives in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "CapturedConsole.h"
#include "TempFolder.h"
#include "lritrx/ChainReceiver.h"
#include "lritrx/FileBytes.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/SimulatedPass.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  lritrx::ChainCounts counts;
  Sarnavel::Statistics stats;
  std::string console;                       // the processor's own lines
  std::map<std::string, std::string> files;  // written name -> content
};

Outcome Receive(const std::vector<uint8_t>& stream, size_t piece, bool decodeAhead) {
  TempFolder tmp;
  Sarnavel::Settings settings;
  std::string error;
  EXPECT_TRUE(lritrx::PrepareOutput(tmp.str() + "out", settings, error)) << error;
  CapturedConsole console;
  settings.console = console.stream();
  Outcome o;
  settings.fileWritten = [&](const std::string& path) {
    auto bytes = lritrx::ReadFileBytes(path);
    o.files[fs::path(path).lexically_relative(tmp.path()).string()] =
        bytes ? std::string(bytes->begin(), bytes->end()) : "(unreadable)";
  };
  lritrx::ChainOptions options;
  options.decodeAhead = decodeAhead;
  options.showCompleted = true;
  {
    lritrx::ChainReceiver chain(options, settings);
    for (size_t at = 0; at < stream.size(); at += piece)
      chain.Feed(stream.data() + at, std::min(piece, stream.size() - at));
    chain.Finish();
    o.counts = chain.counts();
    o.stats = chain.statistics();
  }
  o.console = console.text();
  return o;
}

struct Case {
  const char* name;
  double ebN0;
  uint32_t slipEvery;
  bool inverted;
  size_t skipFirst;  // symbols cut from the start
  size_t keep = 0;   // symbols kept after that (0: all)
};

TEST(AheadDecoding, HandsOnWhatTheChainsOwnDecoderWould) {
  const Case cases[] = {
      {"clean 6 dB", 6, 0, false, 0},
      {"slips at 6 dB", 6, 150000, false, 0},
      {"slips at 2 dB", 2, 250000, false, 0},
      {"slips, inverted", 4, 200000, true, 0},
      {"starting mid pair", 6, 0, false, 1},
      // Ends where the second run does: nothing is pending at the end.
      {"two whole runs", 6, 0, false, 0, 2 * 128 * lritrx::ChainReceiver::kAheadBlocks},
  };
  for (const Case& c : cases) {
    lritrx::SimulationOptions options;
    options.content = sim::PassContent::Small;
    options.channel.ebN0dB = c.ebN0;
    options.channel.slipEvery = c.slipEvery;
    options.channel.inverted = c.inverted;
    std::vector<uint8_t> stream = lritrx::Simulate(options).stream;
    stream.erase(stream.begin(), stream.begin() + std::ptrdiff_t(c.skipFirst));
    if (c.keep) {
      ASSERT_GE(stream.size(), c.keep) << c.name;
      stream.resize(c.keep);
    }
    const Outcome reference = Receive(stream, 65536, false);
    // Pieces smaller than a block, odd ones, and larger than a run ahead.
    for (size_t piece : {size_t(100), size_t(8191), size_t(65536), size_t(200000)}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Outcome ahead = Receive(stream, piece, true);
      EXPECT_EQ(ahead.counts.decodedBytes, reference.counts.decodedBytes);
      EXPECT_EQ(ahead.counts.pairingResyncs, reference.counts.pairingResyncs);
      EXPECT_EQ(ahead.counts.symbolsChecked, reference.counts.symbolsChecked);
      EXPECT_EQ(ahead.counts.symbolsCorrected, reference.counts.symbolsCorrected);
      EXPECT_EQ(ahead.stats.codeBlocks, reference.stats.codeBlocks);
      EXPECT_EQ(ahead.stats.framesGood, reference.stats.framesGood);
      EXPECT_EQ(ahead.stats.correctedBits, reference.stats.correctedBits);
      EXPECT_EQ(ahead.console, reference.console);
      EXPECT_EQ(ahead.files, reference.files);
    }
    // The cases do what they are there for.
    if (c.slipEvery || c.skipFirst) {
      EXPECT_GT(reference.counts.pairingResyncs, 0u) << c.name;
    }
    if (!c.keep) {
      EXPECT_FALSE(reference.files.empty()) << c.name;
    }
    EXPECT_GT(reference.counts.decodedBytes, 0u) << c.name;
  }
}

}  // namespace
