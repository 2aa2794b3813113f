// lritrx receive: the run. Reads the input into the chain until it ends or
// a stop is asked for, tells of every file written or lost as it happens,
// and reports from the processor's statistics interface.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "lritrx/ChainReceiver.h"
#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/OutputFolders.h"
#include "lritrx/ReceiveInput.h"
#include "lritrx/ReceiveOptions.h"
#include "lritrx/ReceiveSummary.h"
#include "lritrx/SymbolFormat.h"
#include "lritrx/input/ReceiveNetwork.h"
#include "lritrx/input/DemodulatedInput.h"
#include "lritrx/monitor/AtomicFile.h"
#include "lritrx/monitor/Clock.h"
#include "lritrx/monitor/LibraryConsole.h"
#include "lritrx/monitor/LinkWatch.h"
#include "lritrx/monitor/PrintableText.h"
#include "lritrx/monitor/ReceiveMonitor.h"
#include "lritrx/monitor/StatsJson.h"
#include "lritrx/monitor/StatsLog.h"
#include "lritrx/monitor/StopSignals.h"
#include "lritrx/monitor/Terminal.h"
#include "lritrx/monitor/TemporaryNames.h"
#include "lritrx/products/ProductStage.h"
#include "lritrx/products/ProductWorker.h"

namespace lritrx {
namespace {

// Limits the progress line to about four updates a second, however fast blocks arrive.
constexpr double kProgressSeconds = 0.25;
constexpr size_t kLockLookBytes = 8192;

// Names the NRZ-M flag that departs from the default for the format in use: symbol input is
// decoded by default, so the hint offers --no-nrzm, and other input gets --nrzm.
std::string NoFrameHint(const ReceiveSummary& s, const ReceiveOptions& o) {
  std::string hint = "lritrx receive: no frame found in " + PrintableName(s.input) +
                     "; check the input form (--format: " + FormatNames() + ")";
  hint += IsSymbols(o.chain.format) ? " and whether the stream is NRZ-M coded (--no-nrzm)"
                                    : " and whether the stream is NRZ-M coded (--nrzm)";
  return hint + "\n";
}

}  // namespace

// Sets up input, output and reporting, feeds the chain until the input ends or a stop is asked
// for, then finishes and reports. The order of the locals matters: the callbacks in settings hold
// references to the terminal, the summary and the product worker, so these are declared before the
// chain and outlive it.
int RunReception(const ReceiveOptions& o, const CommandLine& cl) {
  InstallStopSignals();
  SetFileSync(o.syncFiles);
  Terminal terminal;
  // Serves the set-up only. Once reception has begun, failures are gathered in writeFailed,
  // readError and summary.hostErrors instead, so that the run still reaches its closing summary.
  auto fail = [&](const std::string& message) {
    terminal.Err("lritrx receive: " + message + "\n");
    return kExitFailure;
  };

  ReceiveInput input;
  std::string error;
  std::unique_ptr<NetworkSubscription> subscription;
  if (!OpenSubscription(cl, o.chain.format, subscription, error)) return fail(error);
  const std::string inputName = subscription ? *cl.Value("subscribe") : o.input;
  // I/Q samples go through the demodulator into the chain as soft symbols.
  std::unique_ptr<DemodulatedInput> demod;
  // One source feeds the loop: the subscription if there is one, else the demodulator, else the
  // plain input. Adopt gets true for ownership, so input closes the subscription's stream.
  if (subscription) {
    input.Adopt(subscription->TakeStream(), inputName, true);
  } else if (WantsDemodulator(cl, cl.Value("format", ""), o.input)) {
    demod = DemodulatedInput::Open(DemodSettingsFrom(cl, cl.Value("format", ""), o.input), error);
    if (!demod) return fail(error);
  } else if (!input.Open(o.input, error)) {
    return fail(error);
  }
  Sarnavel::Settings settings;
  // Comes after the input is opened, so an unreadable input ends the run before the output folders
  // are prepared.
  if (!PrepareOutput(o.outDir, settings, error)) return fail(error);
  settings.syncFiles = o.syncFiles;
  settings.decodeDespiteMarkerErrors = !o.strictSync;
  settings.spacecraftId = o.spacecraftId;
  // What a killed run was writing is of no use: only whole files count.
  size_t leftovers = 0;
  // Done before the processor and the product stage exist, so that no unfinished file of this run
  // can be swept away with the old ones.
  for (const std::string& folder : {o.outDir, settings.lritFolder, settings.emwinFolder})
    leftovers += RemoveLeftoverTemporaries(folder);
  for (const char* tree : kProductTrees) leftovers += RemoveLeftoverTemporariesBelow(JoinFolder(o.outDir, tree));

  const std::string logPath = JoinFolder(o.outDir, "console.log");
  int logFd = OpenConsoleLog(logPath, error);
  if (logFd < 0) return fail(error);
  LibraryConsole console(logFd, o.console ? &terminal : nullptr);
  // Set from the product thread too (a console note that cannot be logged).
  std::atomic<bool> writeFailed{false};
  console.OnLogError([&](const std::string& reason) {
    writeFailed = true;
    terminal.Err("lritrx receive: cannot write " + PrintableName(logPath) + ": " + reason + "\n");
  });
  terminal.OnClosed([&](const std::string& what) {
    console.Note(what + "; its lines are dropped from here on, reception goes on");
  });
  if (leftovers) console.Note("removed " + std::to_string(leftovers) + " unfinished file(s) of an earlier run");
  // The settings go to ChainReceiver further down, so the console, both file callbacks and the
  // publisher have to be in place before that.
  settings.console = console.stream();

  const bool ownLines = !o.quiet && !o.console;
  // Keeps standard output to JSON alone when either kind of statistics goes there. An optional
  // without a value compares unequal to "-", so an option not given does not count.
  terminal.OwnLinesToErr(o.statsJson == "-" || (o.statsSeconds > 0 && o.statsInterval == "-"));
  ReceiveSummary summary;
  summary.input = inputName;
  summary.format = demod ? DemodFormatName(*demod) : FormatName(o.chain.format);
  const Moment start = Now();
  summary.started = Iso8601Utc(start.wall);
  std::unique_ptr<ProductStage> products = ReceiveProductStage(
      cl, o.outDir, o.syncFiles,
      [&](const std::string& line) { if (ownLines) terminal.Own(line + "\n"); },
      [&](const std::string& line) { terminal.Err(line + "\n"); }, error);
  // No product stage is a valid outcome, so a failure shows only in the error text. This relies on
  // error still being empty here, which holds because each earlier failure has returned.
  if (!error.empty()) return fail(error);
  // Pictures are made beside reception; the stage's lines go through the
  // terminal like the rest.
  std::unique_ptr<ProductWorker> productWorker;
  // Holds a reference to the stage and is declared after it, so it is destroyed first.
  if (products) productWorker = std::make_unique<ProductWorker>(*products);
  settings.fileWritten = [&](const std::string& path) {
    // The kind is told by the folder at the start of the path; what does not begin with the EMWIN
    // folder counts as LRIT. The counters go on after the list of names is full.
    if (path.compare(0, settings.emwinFolder.size(), settings.emwinFolder) == 0) ++summary.emwinWritten;
    else ++summary.lritWritten;
    if (summary.files.size() < kListedFiles) summary.files.push_back(path);
    if (ownLines) terminal.Own("written " + PrintableName(path) + "\n");
    if (productWorker) productWorker->FileArrived(path);
  };
  settings.fileNotWritten = [&](const Sarnavel::FileLoss& loss) {
    ++summary.lostTold;
    if (summary.lost.size() < kListedFiles) summary.lost.push_back(loss);
    // Only a write error turns the exit status to 1. A file lost for another cause, such as
    // reception, is told of and listed but leaves the status alone.
    if (loss.cause == Sarnavel::LossCause::WriteError) writeFailed = true;
    terminal.Err("lritrx receive: not written: " + LossText(loss) + "\n");
  };

  std::unique_ptr<FramePublisher> publisher;
  if (!OpenPublisher(cl, settings, publisher, error)) return fail(error);

  std::unique_ptr<ChainReceiver> chain;
  try {
    chain = std::make_unique<ChainReceiver>(o.chain, settings);
  } catch (const std::bad_alloc&) {
    return fail("not enough memory for the frame processor");
  }

  ReceiveMonitor monitor;
  if (!monitor.Open(cl, error)) return fail(error);

  std::unique_ptr<StatsLog> statsLog;
  if (o.statsSeconds > 0) {
    std::string path = o.statsInterval.value_or(JoinFolder(o.outDir, "stats.jsonl"));
    statsLog = std::make_unique<StatsLog>(path, terminal);
    if (!statsLog->Open(error)) return fail(error);
  }

  // The chain's figures while it lasts; once it is let go, those it had.
  auto refresh = [&](const Moment& now) {
    summary.seconds = SecondsBetween(start, now);
    if (chain) {
      summary.chain = chain->counts();
      summary.stats = chain->statistics();
    }
    if (demod) summary.demod = demod->figures();
  };
  LinkWatch link(terminal, ownLines);
  Moment lastProgress = start, lastStats = start, lastLink = start;
  std::string readError;
  std::vector<uint8_t> buffer(1 << 16);
  while (!StopRequested()) {
    size_t got = 0;
    ReceiveInput::Status status =
        demod ? demod->Read(buffer.data(), buffer.size(), got) : input.Read(buffer.data(), buffer.size(), got);
    // In slices, so that lock changes are told near where they happen.
    for (size_t at = 0; at < got; at += kLockLookBytes) {
      // The last slice takes what is left: 20,000 bytes are fed as 8192, 8192 and 3616.
      chain->Feed(buffer.data() + at, std::min(kLockLookBytes, got - at));
      link.Lock(chain->statistics());
    }
    // Looked at only after the bytes have been fed. Idle passes both tests and reaches the timed
    // reports below.
    if (status == ReceiveInput::Status::End) break;
    if (status == ReceiveInput::Status::Error) {
      readError = demod ? demod->source().error() : input.error();
      break;
    }
    Moment now = Now();
    Sarnavel::Statistics stats = chain->statistics();
    monitor.Update(stats);
    if (SecondsBetween(lastProgress, now) >= kProgressSeconds && terminal.progressShown()) {
      lastProgress = now;
      refresh(now);
      terminal.Progress(ProgressLine(summary));
    }
    if (ownLines && SecondsBetween(lastLink, now) >= o.linkSeconds) {
      lastLink = now;
      terminal.Own(LinkLine(stats) + "\n");
    }
    if (statsLog && SecondsBetween(lastStats, now) >= o.statsSeconds) {
      // The next period counts from now, not from when this line was due, so a long delay gives
      // one line and no burst to catch up.
      lastStats = now;
      refresh(now);
      if (!statsLog->Append(StatsJsonLine(summary, Iso8601Utc(now.wall)))) writeFailed = true;
      // A failure here is only told, as the plots are written again later; the attempt after the
      // loop is the one that counts towards the exit status.
      if (demod && !demod->WritePlots(error)) terminal.Err("lritrx receive: " + error + "\n");
    }
  }
  // Kept before the finishing work: 0 when the input ended or failed by itself, else the signal
  // that decides the exit status.
  summary.stopSignal = StopRequested();
  // Whatever stands in the decoder and the batch is handled, so that frames
  // read before the stop still complete their files.
  chain->Finish();
  // Copied after Finish(), so the last frames are counted, and before the reset, after which
  // refresh() can no longer ask the chain.
  summary.chain = chain->counts();
  summary.stats = chain->statistics();
  // The processor's buffers go back and the decoder's thread ends while the
  // product stage finishes the last pictures.
  chain.reset();
  if (products) {
    // The chain has handed over its last file by now. Failures are counted only after this call,
    // when the worker is done with its files.
    productWorker->Finish();
    if (products->counts().failures) writeFailed = true;
  }
  // Taken after the last pictures, so the run time, and with it the input rate in the summary,
  // includes finishing them.
  Moment end = Now();
  refresh(end);
  link.Lock(summary.stats);
  monitor.Update(summary.stats, true);
  console.Flush();

  if (statsLog && !statsLog->Append(StatsJsonLine(summary, Iso8601Utc(end.wall)))) writeFailed = true;
  terminal.ClearProgress();
  int status = kExitOk;
  if (demod && !demod->WritePlots(error)) {
    summary.hostErrors.push_back(PrintableName(error));
    writeFailed = true;
  }
  if (!readError.empty()) {
    summary.hostErrors.push_back(readError);
    status = kExitFailure;
  }
  if (o.statsJson) {
    std::string json = StatsJson(summary, Iso8601Utc(end.wall));
    if (*o.statsJson == "-") {
      terminal.Out(json);
    } else if (!WriteFileAtomically(*o.statsJson, json.data(), json.size(), error)) {
      summary.hostErrors.push_back(PrintableName(error));
      writeFailed = true;
    }
  }
  // Adds only the text for the summary; the log's error callback has already set writeFailed.
  if (!console.logError().empty())
    summary.hostErrors.push_back("cannot write " + PrintableName(logPath) + ": " + console.logError());
  terminal.Err(SummaryText(summary) + "  output    " + PrintableName(o.outDir) + ": " +
               OutputListing(o.outDir) + "\n" + NetworkSummary(subscription.get(), publisher.get()));
  // Bytes came in but no frame was found, which points to a wrong --format or NRZ-M setting. An
  // empty input gets no hint, and the exit status does not change.
  if (summary.stats.codeBlocks == 0 && summary.chain.inputBytes > 0)
    terminal.Err(demod ? NoFrameFromSamplesHint(summary) : NoFrameHint(summary, o));
  if (writeFailed) status = kExitFailure;
  // Set last, so a stop by signal outranks a failure: SIGINT together with a failed write ends as
  // 130.
  if (summary.stopSignal) status = ExitStatusForSignal(summary.stopSignal);
  return status;
}

}  // namespace lritrx
