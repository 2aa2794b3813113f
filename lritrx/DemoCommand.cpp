// lritrx demo: the whole chain in one command. Simulates a pass in memory,
// receives it into ./demo-out, renders the pictures and reports what came
// through.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "lritrx/ChainReceiver.h"
#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/FileBytes.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/ReceiveSummary.h"
#include "lritrx/Render.h"
#include "lritrx/SimulatedPass.h"
#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/monitor/Clock.h"
#include "lritrx/monitor/LibraryConsole.h"

namespace lritrx {
namespace {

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
    "  --content C   full (default) or small, with payloads as for simulate\n"
    "                (jpeg, gif, emwin-zip, other-layouts, all: e.g. small,all)\n"
    "  --help        this text\n"
    "\n"
    "exit status: 0 when every file of the pass was recovered bit-exact.\n";

}  // namespace

int RunDemo(const Args& args) {
  CommandLine cl(args, {"help"}, {"out", "ebn0", "seed", "content"});
  if (cl.Has("help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (!cl.Positional().empty()) throw UsageError("unexpected argument '" + cl.Positional()[0] + "'");
  SimulationOptions sim;
  sim.channel.ebN0dB = cl.Number("ebn0", 6.0);
  sim.channel.seed = uint64_t(cl.Integer("seed", 1, 0, 0x7FFFFFFF));
  std::string content = cl.Value("content", "full");
  std::string contentError;
  if (!ParseContent(content, sim, contentError)) throw UsageError(contentError);
  std::string outDir = cl.Value("out", "./demo-out");

  Sarnavel::Settings settings;
  std::string error;
  if (!PrepareOutput(outDir, settings, error)) {
    std::fprintf(stderr, "lritrx demo: %s\n", error.c_str());
    return kExitFailure;
  }
  namespace fs = std::filesystem;
  const fs::path root(outDir);

  std::printf("Simulating a pass: %s content, Eb/N0 %.1f dB, seed %llu ...\n", content.c_str(),
              sim.channel.ebN0dB, static_cast<unsigned long long>(sim.channel.seed));
  std::fflush(stdout);
  SimulatedPass pass = Simulate(sim);
  {
    std::string json = sim::ManifestJson(pass.manifest);
    if (!WriteFileAtomically((root / "manifest.json").string(), json.data(), json.size(), error))
      std::fprintf(stderr, "lritrx demo: %s\n", error.c_str());
  }

  int consoleLog = OpenConsoleLog((root / "console.log").string(), error);
  if (consoleLog < 0) std::fprintf(stderr, "lritrx demo: %s\n", error.c_str());
  std::vector<std::string> written;
  Sarnavel::Statistics stats;
  ChainCounts counts;
  double seconds = 0;
  {
    LibraryConsole console(consoleLog, nullptr);
    settings.console = console.stream();
    settings.fileWritten = [&](const std::string& path) { written.push_back(path); };
    settings.decodeDespiteMarkerErrors = true;  // as receive does by default
    ChainOptions options;
    options.showCompleted = true;
    ChainReceiver chain(options, settings);
    Moment start = Now();
    constexpr size_t kBlock = 65536;
    for (size_t at = 0; at < pass.stream.size(); at += kBlock)
      chain.Feed(pass.stream.data() + at, std::min(kBlock, pass.stream.size() - at));
    chain.Finish();
    seconds = SecondsBetween(start, Now());
    stats = chain.statistics();
    counts = chain.counts();
  }

  // Only files written by this run count: an earlier run's may still lie
  // in the folders.
  std::set<std::string> writtenNow;
  for (const std::string& path : written) writtenNow.insert(fs::path(path).lexically_normal().string());
  size_t exact = 0, missing = 0, wrong = 0;
  std::vector<std::string> problems;
  for (const sim::ExpectedFile& f : pass.pass.files) {
    fs::path path = (root / f.folder / f.name).lexically_normal();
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
  for (const std::string& path : written)
    if (path.find("/lrit/") != std::string::npos) lritFiles.push_back(path);
  RenderOutcome rendered = RenderFiles(lritFiles, (root / "png").string());

  double rate = seconds > 0 ? double(counts.symbols) / seconds : 0;
  std::printf("Received %llu soft symbols in %.2f s (%.2f Msym/s, %.1fx the LRIT rate)\n",
              static_cast<unsigned long long>(counts.symbols), seconds, rate / 1e6,
              rate / kLritSymbolRate);
  std::printf("  frames sent      %zu (%zu fill)\n", pass.manifest.frames, pass.manifest.fillFrames);
  std::printf("  frames received  %llu good, %llu with Reed-Solomon errors\n",
              static_cast<unsigned long long>(stats.framesGood),
              static_cast<unsigned long long>(
                  stats.framesDropped[int(Sarnavel::FrameDrop::ReedSolomon)]));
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
  std::printf("Output in %s (%s)\n", root.c_str(), OutputListing(outDir).c_str());
  return missing == 0 && wrong == 0 ? kExitOk : kExitFailure;
}

}  // namespace lritrx
