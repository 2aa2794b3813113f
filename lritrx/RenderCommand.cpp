// lritrx render: LRIT image files to PNG.
#include <cstdio>

#include "lritrx/CommandLine.h"
#include "lritrx/Commands.h"
#include "lritrx/Render.h"

namespace lritrx {
namespace {

const char* kHelp =
    "usage: lritrx render FILE... [--out DIR]\n"
    "\n"
    "Renders LRIT image files (file type 0, 8 or 1 bits per pixel) to PNG, by\n"
    "their image structure record. Segments of one image (record 128) given\n"
    "together become one picture of the whole image, missing segments black; a\n"
    "segment given alone is rendered by itself. Data fields sent as JPEG or GIF\n"
    "files are decoded. A payload that cannot be shown (encrypted: its key header\n"
    "names a key; compressed in a form this program does not decode; damaged) is\n"
    "reported and not drawn. Other files are skipped.\n"
    "\n"
    "options:\n"
    "  --out DIR   where the PNG files go (default: the current folder)\n"
    "  --help      this text\n"
    "\n"
    "exit status: 0 when at least one picture was written and every file could be\n"
    "read and shown; 1 otherwise.\n";

}  // namespace

// Help is answered before the check for file names, so --help works alone. Paths of written
// pictures go to standard output and everything else to standard error, so a script can read the
// list of PNG files without filtering it.
int RunRender(const Args& args) {
  CommandLine cl(args, {"help"}, {"out"});
  if (cl.Has("help")) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (cl.Positional().empty()) throw UsageError("no LRIT file given");
  RenderOutcome outcome = RenderFiles(cl.Positional(), cl.Value("out", "."));
  for (const std::string& p : outcome.written) std::printf("%s\n", p.c_str());
  for (const std::string& p : outcome.skipped) std::fprintf(stderr, "lritrx render: skipped %s\n", p.c_str());
  for (const std::string& p : outcome.problems) std::fprintf(stderr, "lritrx render: %s\n", p.c_str());
  // Skipped files do not count as problems: one picture written and one file skipped is a success.
  // When all files were skipped nothing was written, and that is a failure, as is a single problem
  // among many written pictures.
  return outcome.problems.empty() && !outcome.written.empty() ? kExitOk : kExitFailure;
}

}  // namespace lritrx
