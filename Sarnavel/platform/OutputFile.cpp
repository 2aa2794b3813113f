// Every output file the processor writes goes through here.
#include <cstdio>

#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

std::string CGoesProcessor::WriteOutputFile(const std::string& folder, const std::string& name,
                                            const uint8_t* data, size_t length) {
  std::string path = JoinOutputPath(folder, SafeFileName(name));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return {};
  size_t written = length ? std::fwrite(data, 1, length, f) : 0;
  bool ok = (std::fclose(f) == 0) && written == length;
  if (!ok) return {};
  if (settings.fileWritten) settings.fileWritten(path);
  return path;
}
