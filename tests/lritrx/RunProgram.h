#pragma once
// Runs the built lritrx with arguments and collects what it did.
#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// Arguments are passed through the shell, each one quoted.
// Standard input is `stdinFile` (relative to workDir), or empty.
ProgramRun RunLritrx(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     const std::string& stdinFile = "");

std::string ReadText(const std::filesystem::path& path);
// Width and height from a PNG's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const std::filesystem::path& path);
