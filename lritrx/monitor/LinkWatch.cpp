/*
 * Compares each new set of statistics with the remembered lock state and tells the terminal of
 * changes.
 */
#include "lritrx/monitor/LinkWatch.h"

#include <string>

#include "lritrx/monitor/Terminal.h"

namespace lritrx {

void LinkWatch::Tell(const char* what, const Sarnavel::Statistics& stats) {
  if (show_)
    terminal_.Own(std::string(what) + " (after " + std::to_string(stats.codeBlocks) + " frames)\n");
}

void LinkWatch::Lock(const Sarnavel::Statistics& stats) {
  // Checked before the gain below, so a lock lost and regained between two calls prints "lock
  // lost", then "lock gained".
  if (stats.syncLosses > syncLosses_) {
    syncLosses_ = stats.syncLosses;
    if (locked_) Tell("lock lost", stats);
    locked_ = false;
  }
  if (stats.lockState < 0 && locked_) {
    locked_ = false;
    Tell("lock lost", stats);
  }
  if (stats.lockState >= 2 && !locked_ && stats.framesGood > 0) {
    locked_ = true;
    Tell("lock gained", stats);
  }
}

}  // namespace lritrx
