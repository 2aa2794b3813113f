// lritrx demo: the whole chain in one command. Simulates a pass in memory,
// receives it into ./demo-out, renders the pictures and reports what came
// through.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <set>

#include "lritrx/ChainReceiver.h"
#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/FileBytes.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/ReceiveSummary.h"
#include "lritrx/Render.h"
#include "lritrx/SimulatedIq.h"
#include "lritrx/SimulatedPass.h"
#include "lritrx/input/DemodulatedInput.h"
#include "lritrx/input/WavHeader.h"
#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/monitor/Clock.h"
#include "lritrx/monitor/LibraryConsole.h"
#include "lritrx/products/ProductStage.h"

namespace lritrx {
namespace {

// RunDemo hands this text to printf as the format: its one %s takes kIqOptionsHelp, so a literal
// percent sign added here has to be written as %%.
const char* kHelp =
    "usage: lritrx demo [options]\n"
    "\n"
    "Simulates a default pass in memory (soft symbols at Eb/N0 6 dB), receives it,\n"
    "writes everything to ./demo-out (lrit/, emwin/, console.log, manifest.json and,\n"
    "at every 500th frame, link.log), renders the images to demo-out/png and prints\n"
    "a short report.\n"
    "\n"
    "options:\n"
    "  --out DIR     instead of ./demo-out\n"
    "  --ebn0 DB     channel Eb/N0 (default 6)\n"
    "  --seed N      noise and picture seed (default 1)\n"
    "  --content C   full (default), small, or products (GOES-R HRIT imagery named\n"
    "                by satellite, channel and time, in false colour too; text and\n"
    "                EMWIN bulletins); full and small take payloads as for simulate\n"
    "                (jpeg, gif, emwin-zip, other-layouts, all: e.g. small,all)\n"
    "  --help        this text\n"
    "\n"
    "The whole path from the radio: the pass as I/Q samples, demodulated, with\n"
    "the carrier 37 kHz off and drifting 20 Hz/s and the SDR's clock 60 ppm fast\n"
    "unless told otherwise; constellation and spectrum go to DIR/plots:\n"
    "%s"
    "\n"
    "exit status: 0 when every file of the pass was recovered bit-exact.\n";

}  // namespace

// Turns the options into a SimulationOptions, simulates the pass in memory, feeds its symbols
// (directly, or by way of I/Q samples and the demodulator) to a ChainReceiver, and compares the
// files written with those the pass contains. Bad arguments throw UsageError; an output folder or
// demodulator that cannot be set up ends the run with kExitFailure. After that only missing or
// wrong files decide the exit status.
int RunDemo(const Args& args) {
  std::set<std::string> valued = {"out", "ebn0", "seed", "content"};
  // begin and end come from two separate calls, so IqOptionNames has to return a reference to one
  // lasting container, not a fresh copy.
  valued.insert(IqOptionNames().begin(), IqOptionNames().end());
  CommandLine cl(args, {"help"}, valued);
  if (cl.Has("help")) {
    std::printf(kHelp, kIqOptionsHelp);
    return kExitOk;
  }
  if (!cl.Positional().empty()) throw UsageError("unexpected argument '" + cl.Positional()[0] + "'");
  SimulationOptions sim;
  sim.channel.ebN0dB = cl.Number("ebn0", 6.0);
  sim.channel.seed = uint64_t(cl.Integer("seed", 1, 0, 0x7FFFFFFF));
  std::string content = cl.Value("content", "full");
  std::string contentError;
  // "products" is handled here and never reaches ParseContent; any other value goes there, and its
  // message becomes the usage error.
  if (content == "products") sim.products = sim::ProductPassOptions{19, sim::SegmentOrder::Interleaved, 480, 1};
  else if (!ParseContent(content, sim, contentError)) throw UsageError(contentError);
  std::string outDir = cl.Value("out", "./demo-out");
  std::optional<IqSimulation> iq;
  if (cl.Has("iq")) {
    // Takes over the Eb/N0 and seed chosen above, so this must come before ebN0dB is set to
    // infinity below.
    iq = IqSimulationFrom(cl, *cl.Value("iq"), sim.channel.ebN0dB, sim.channel.seed);
    // The defaults fill in only options that were not given, so an explicit --cfo 0 keeps the
    // carrier where the user put it.
    if (!cl.Has("cfo")) iq->iq.carrierHz = 37e3;
    if (!cl.Has("drift")) iq->iq.driftHzPerSecond = 20;
    if (!cl.Has("ppm")) iq->iq.clockPpm = 60;
    sim.channel.ebN0dB = INFINITY;  // the noise goes into the samples
  } else {
    // Without --iq these options would have no effect, so they are refused rather than silently
    // ignored.
    for (const std::string& name : IqOptionNames())
      if (cl.Has(name)) throw UsageError("--" + name + " shapes I/Q samples; it needs --iq");
  }

  Sarnavel::Settings settings;
  std::string error;
  // Done before the simulation, so that an unusable folder is reported at once and not after the
  // long part of the work.
  if (!PrepareOutput(outDir, settings, error)) {
    std::fprintf(stderr, "lritrx demo: %s\n", error.c_str());
    return kExitFailure;
  }
  namespace fs = std::filesystem;
  const fs::path root(outDir);

  std::printf("Simulating a pass: %s content, Eb/N0 %.1f dB, seed %llu ...\n", content.c_str(),
              iq ? iq->iq.ebN0Db : sim.channel.ebN0dB, static_cast<unsigned long long>(sim.channel.seed));
  // Standard output may be buffered; the flush makes the line appear before the simulation keeps
  // the user waiting.
  std::fflush(stdout);
  SimulatedPass pass = Simulate(sim);
  std::unique_ptr<DemodulatedInput> demod;
  if (iq) {
    std::vector<uint8_t> samples;
    WriteIq(*iq, pass.stream, [&](const uint8_t* data, size_t size) {
      samples.insert(samples.end(), data, data + size);
      return true;
    });
    // The size has to be read here, because the next statement moves the samples into the byte
    // source.
    std::printf("  as I/Q: %s at %.6g Msps, carrier %+.0f Hz drifting %+.0f Hz/s, clock %+.0f ppm, %zu bytes\n",
                iq->format.c_str(), iq->iq.sampleRate / 1e6, iq->iq.carrierHz, iq->iq.driftHzPerSecond,
                iq->iq.clockPpm, samples.size());
    auto bytes = std::make_unique<MemoryByteSource>(std::move(samples));
    // A wav carries its sample encoding in its own header; for the other formats the format name
    // determines it.
    SampleEncoding encoding = kCu8;
    if (iq->format == "wav") {
      WavFormat wav;
      ReadWavHeader(*bytes, wav, error);
      encoding = wav.encoding;
    } else {
      encoding = *ParseRawFormat(iq->format);
    }
    DemodSettings settings;
    // Rates below 500e3 symbols per second select lrit, so 300e3 gives lrit and exactly 500e3
    // gives hrit.
    settings.mode = iq->iq.symbolRate < 500e3 ? "lrit" : "hrit";
    // The demodulator is told the symbol rate, roll-off and sample rate, but not the carrier
    // offset, drift or clock error of the simulation; those it has to cope with itself, as with a
    // real radio.
    settings.symbolRate = iq->iq.symbolRate;
    settings.alpha = iq->iq.alpha;
    settings.plotsDir = (root / "plots").string();
    demod = DemodulatedInput::FromSource(
        std::make_unique<SampleSource>(std::move(bytes), encoding, iq->iq.sampleRate, std::nullopt), settings, error);
    if (!demod) {
      std::fprintf(stderr, "lritrx demo: %s\n", error.c_str());
      return kExitFailure;
    }
  }
  {
    // The comparison below uses the pass in memory and not this file, so a failed write is
    // reported and the run goes on.
    std::string json = sim::ManifestJson(pass.manifest);
    if (!WriteFileAtomically((root / "manifest.json").string(), json.data(), json.size(), error))
      std::fprintf(stderr, "lritrx demo: %s\n", error.c_str());
  }

  int consoleLog = OpenConsoleLog((root / "console.log").string(), error);
  if (consoleLog < 0) std::fprintf(stderr, "lritrx demo: %s\n", error.c_str());
  std::vector<std::string> written, pictures;
  Sarnavel::Statistics stats;
  ChainCounts counts;
  double seconds = 0;
  {
    // This block bounds the lifetime of the receiver: chain is destroyed first, then products,
    // then console, each before the things it was given. The report is printed only after the
    // block has closed.
    LibraryConsole console(consoleLog, nullptr);
    settings.console = console.stream();
    ProductOptions productOptions;
    productOptions.outDir = outDir;
    productOptions.falseColour = true;
    ProductStage products(productOptions, console.stream(), stderr);
    // Each path is kept for the comparison and passed on to the product stage. The lambda holds
    // products by reference, so products must be declared before chain, and settings must not
    // serve another receiver after this block.
    settings.fileWritten = [&](const std::string& path) {
      written.push_back(path);
      products.FileArrived(path);
    };
    settings.decodeDespiteMarkerErrors = true;  // as receive does by default
    ChainOptions options = StationChainOptions();
    options.showCompleted = true;
    ChainReceiver chain(options, settings);
    Moment start = Now();
    constexpr size_t kBlock = 65536;
    if (demod) {
      // The buffer is reused for every read, and Feed gets just the number of symbols Read
      // returned, which may be less than the whole buffer.
      std::vector<uint8_t> symbols(kBlock);
      while (!demod->ended()) chain.Feed(symbols.data(), demod->Read(symbols.data(), symbols.size()));
    } else {
      // The last block is cut to what is left: a stream of 70000 symbols is fed as 65536 and then
      // 4464.
      for (size_t at = 0; at < pass.stream.size(); at += kBlock)
        chain.Feed(pass.stream.data() + at, std::min(kBlock, pass.stream.size() - at));
    }
    // The chain finishes first, since files it may still write then go through fileWritten to
    // products, which must not have been finished yet.
    chain.Finish();
    products.Finish();
    std::error_code ec;
    // With the error code passed in, a missing images folder ends the loop at once with no
    // pictures instead of throwing.
    for (auto it = fs::recursive_directory_iterator(root / "images", ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file()) pictures.push_back(fs::relative(it->path(), root).string());
    // Directory iteration has no defined order; sorting keeps the report the same from run to run.
    std::sort(pictures.begin(), pictures.end());
    // The time covers receiving, demodulation if any, and the product stage, but not the
    // simulation.
    seconds = SecondsBetween(start, Now());
    // Copied out because chain ends with this block while the report still needs the figures.
    stats = chain.statistics();
    counts = chain.counts();
  }

  // Only files written by this run count: an earlier run's may still lie
  // in the folders.
  std::set<std::string> writtenNow;
  // Both sides of the lookup are normalised, so that "./demo-out/lrit/a" and "demo-out/lrit/a"
  // count as the same file.
  for (const std::string& path : written) writtenNow.insert(fs::path(path).lexically_normal().string());
  size_t exact = 0, missing = 0, wrong = 0;
  std::vector<std::string> problems;
  for (const sim::ExpectedFile& f : pass.pass.files) {
    fs::path path = (root / f.folder / f.name).lexically_normal();
    // A file not written by this run, or one that cannot be read back, gives nullopt and counts as
    // missing.
    auto got = writtenNow.count(path.string()) ? ReadFileBytes(path.string()) : std::nullopt;
    if (!got) {
      ++missing;
      problems.push_back("missing: " + f.folder + "/" + f.name);
    } else if (*got != f.bytes) {
      ++wrong;
      problems.push_back("wrong:   " + f.folder + "/" + f.name);
    } else {
      ++exact;
    }
  }

  std::vector<std::string> lritFiles;
  // Only files in an lrit folder are offered for rendering; the EMWIN files stay out.
  for (const std::string& path : written)
    if (path.find("/lrit/") != std::string::npos) lritFiles.push_back(path);
  RenderOutcome rendered = RenderFiles(lritFiles, (root / "png").string());

  if (demod) {
    std::fputs(DemodSummary(demod->figures()).c_str(), stdout);
    // A plot that cannot be written is mentioned in the report but leaves the exit status alone.
    if (std::string plotError; !demod->WritePlots(plotError)) std::printf("  plots: %s\n", plotError.c_str());
  }
  // A run too short to measure gives rate 0 instead of a division by zero. 4,000,000 symbols in 2
  // s print as 2.00 Msym/s.
  double rate = seconds > 0 ? double(counts.symbols) / seconds : 0;
  std::printf("Received %llu soft symbols in %.2f s (%.2f Msym/s, %.1fx the HRIT rate, %.1fx LRIT)\n",
              static_cast<unsigned long long>(counts.symbols), seconds, rate / 1e6,
              rate / kHritSymbolRate, rate / kLritSymbolRate);
  std::printf("  frames sent      %zu (%zu fill)\n", pass.manifest.frames, pass.manifest.fillFrames);
  std::printf("  frames received  %llu good, %llu with Reed-Solomon errors\n",
              static_cast<unsigned long long>(stats.framesGood),
              static_cast<unsigned long long>(
                  stats.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)]));
  // The percentage relates corrected symbols to those checked, not to all received; with none
  // checked it prints 0.
  std::printf("  corrected        %llu channel symbols by the Viterbi decoder (%.2f %%), "
              "%llu bits by Reed-Solomon\n",
              static_cast<unsigned long long>(counts.symbolsCorrected),
              counts.symbolsChecked ? 100.0 * double(counts.symbolsCorrected) / double(counts.symbolsChecked) : 0.0,
              static_cast<unsigned long long>(stats.correctedBits));
  std::printf("  files expected   %zu: %zu bit-exact, %zu missing, %zu wrong\n",
              pass.pass.files.size(), exact, missing, wrong);
  for (const std::string& p : problems) std::printf("    %s\n", p.c_str());
  std::printf("  pictures         %zu PNG in %s\n", rendered.written.size(),
              (root / "png").c_str());
  for (const std::string& p : rendered.written) std::printf("    %s\n", p.c_str());
  std::printf("  named pictures   %zu in %s\n", pictures.size(), (root / "images").c_str());
  for (const std::string& p : pictures) std::printf("    %s\n", p.c_str());
  std::printf("Output in %s (%s)\n", root.c_str(), OutputListing(outDir).c_str());
  return missing == 0 && wrong == 0 ? kExitOk : kExitFailure;
}

}  // namespace lritrx
