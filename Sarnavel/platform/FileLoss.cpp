// Every file that does not reach the disk is told here: counted by cause,
// one line on the console, and the host's notification.
#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

// Passes the raw name on, since CountFileNotWritten escapes it itself; escaping twice would turn a
// received byte 0x1B from \x1b into \x5cx1b.
void CGoesProcessor::ReportFileNotWritten(const std::string& folder,
                                          const std::string& receivedName,
                                          Sarnavel::LossCause cause, const std::string& detail) {
  const std::string name = EscapedName(receivedName);
  if (detail.empty())
    Print("\nFILE NOT WRITTEN: %s (%s)\n", name.c_str(), Sarnavel::LossCauseName(cause));
  else
    Print("\nFILE NOT WRITTEN: %s (%s: %s)\n", name.c_str(), Sarnavel::LossCauseName(cause), detail.c_str());
  CountFileNotWritten(folder, receivedName, cause, detail);
}

void CGoesProcessor::CountFileNotWritten(const std::string& folder, const std::string& receivedName,
                                         Sarnavel::LossCause cause, const std::string& detail) {
  int index = static_cast<int>(cause);
  // A cause outside the table is not counted, which keeps the index within filesNotWritten, yet
  // the host is still told of it.
  if (index >= 0 && index < Sarnavel::kLossCauseCount) ++stats.filesNotWritten[index];
  // Comes after the counting, so the statistics hold even when the host has set no callback.
  if (!settings.fileNotWritten) return;
  Sarnavel::FileLoss loss;
  loss.name = EscapedName(receivedName);
  loss.folder = folder;
  loss.cause = cause;
  loss.detail = detail;
  settings.fileNotWritten(loss);
}
