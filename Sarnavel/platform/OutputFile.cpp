// Every output file the processor writes goes through here.
#include "Sarnavel/platform/AtomicFile.h"
#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

std::string CGoesProcessor::WriteOutputFile(const std::string& folder, const std::string& name,
                                            const uint8_t* data, size_t length) {
  const std::string safe = SafeFileName(name);
  std::string error;
  if (!platform::WriteFileAtomically(folder, safe, data, length, settings.syncFiles, error)) {
    // The loss is reported under the name as received, not the cleaned one; the caller sees the
    // failure as an empty path.
    ReportFileNotWritten(folder, name, Sarnavel::LossCause::WriteError, error);
    return {};
  }
  // Reached only once the file stands under its final name, so the host's callback can open it.
  ++stats.filesWritten;
  std::string path = JoinOutputPath(folder, safe);
  if (settings.fileWritten) settings.fileWritten(path);
  return path;
}
