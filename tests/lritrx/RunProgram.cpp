#include "RunProgram.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
}  // namespace

ProgramRun RunLritrx(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     const std::string& stdinFile) {
  auto outPath = workDir / "run.stdout", errPath = workDir / "run.stderr";
  std::string command = "cd " + Quote(workDir.string()) + " && " + Quote(LRITRX_PROGRAM);
  for (const auto& a : args) command += " " + Quote(a);
  command += " <" + Quote(stdinFile.empty() ? "/dev/null" : stdinFile) + " >" + Quote(outPath.string()) + " 2>" + Quote(errPath.string());
  ProgramRun run;
  int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadText(outPath);
  run.err = ReadText(errPath);
  return run;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::pair<int, int> PngSize(const std::filesystem::path& path) {
  std::string bytes = ReadText(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto be32 = [&](size_t at) {
    return int((unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 |
               (unsigned char)bytes[at + 2] << 8 | (unsigned char)bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}
