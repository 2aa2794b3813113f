// lritrx: the station program. Receives HRIT/LRIT passes (soft symbols to files),
// simulates them, and shows what was received.
#include <cstdio>
#include <cstring>
#include <string>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"

namespace {

// Goes to standard output when asked for, and to standard error when the command is missing or
// unknown.
const char* kUsage =
    "usage: lritrx COMMAND [ARGS]\n"
    "\n"
    "The station program for the HRIT and LRIT downlinks of the GOES satellites\n"
    "(HRIT at 927,000 symbols/s from GOES-R, LRIT at 293,883).\n"
    "\n"
    "commands:\n"
    "  receive [INPUT]      soft symbols, decoded bits, frames or a network stream to\n"
    "                       LRIT and EMWIN files\n"
    "  demod INPUT --out F  I/Q samples from an SDR to soft symbols\n"
    "  simulate --out FILE  write a synthetic pass and its manifest FILE.json\n"
    "  demo                 simulate a pass, receive it into ./demo-out, render it, report\n"
    "  render FILE...       LRIT image files to PNG\n"
    "  info FILE...         the header records of LRIT files\n"
    "  products DIR...      pictures, text and bulletins from received files\n"
    "\n"
    "'lritrx COMMAND --help' describes each command; 'lritrx --version' (-V) tells\n"
    "the version.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace lritrx;
  // The argument count is tested first, so argv[1] is not touched when there is no command.
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") ||
      !std::strcmp(argv[1], "help")) {
    std::fputs(kUsage, argc < 2 ? stderr : stdout);
    return argc < 2 ? kExitUsage : kExitOk;
  }
  if (!std::strcmp(argv[1], "--version") || !std::strcmp(argv[1], "-V")) {
    std::printf("lritrx %s\n", LRITRX_VERSION);
    return kExitOk;
  }
  std::string command = argv[1];
  // The commands get only what follows their own name: 'lritrx info a b' passes a and b.
  Args args(argv + 2, argv + argc);
  // Each command's return value becomes the exit status. Only UsageError is caught here, so a
  // command has to turn its other failures into an exit status itself.
  try {
    if (command == "receive") return RunReceive(args);
    if (command == "demod") return RunDemod(args);
    if (command == "simulate") return RunSimulate(args);
    if (command == "demo") return RunDemo(args);
    if (command == "render") return RunRender(args);
    if (command == "info") return RunInfo(args);
    if (command == "products") return RunProducts(args);
    // Reached only when no name matched, since every branch above returns.
    std::fprintf(stderr, "lritrx: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return kExitUsage;
  } catch (const UsageError& e) {
    // The program and command names are put in front here, so the text of a UsageError need not
    // repeat them.
    std::fprintf(stderr, "lritrx %s: %s\n(see 'lritrx %s --help')\n", command.c_str(), e.what(),
                 command.c_str());
    return kExitUsage;
  }
}
