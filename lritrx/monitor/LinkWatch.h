#pragma once
// Tells the terminal when the processor gains or loses its lock, from its
// statistics: gained when a frame decodes after a search, lost when the
// processor gives up the frame lock (each lost lock counts a sync loss, so
// one lost and regained between two looks is still told).
#include <cstdint>

#include "Sarnavel/Statistics.h"

namespace lritrx {

class Terminal;

class LinkWatch {
 public:
  LinkWatch(Terminal& terminal, bool show) : terminal_(terminal), show_(show) {}
  void Lock(const Sarnavel::Statistics& stats);

 private:
  void Tell(const char* what, const Sarnavel::Statistics& stats);

  Terminal& terminal_;
  bool show_;
  bool locked_ = false;
  uint64_t syncLosses_ = 0;
};

}  // namespace lritrx
