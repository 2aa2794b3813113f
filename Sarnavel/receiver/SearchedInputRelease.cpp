// The input buffer is about 100 MB, and the search walks through all of it
// before the buffer is compacted. Bytes behind both the search position and
// the go-back target (lastSyncPtr) are never read again: the next compaction
// copies from the search position on. Their pages are handed back so that
// only the unsearched backlog stays resident; a page touched again later
// comes back zero-filled, before it is written.
#include <algorithm>
#include <cstdint>

#include "Sarnavel/receiver/GoesProcessor.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Released in steps of at least this many bytes: one system call per few
// thousand frames, none in between.
constexpr uintptr_t kReleaseStep = uintptr_t{4} << 20;
// The most recently searched bytes stay as they were, so that what was just
// received can still be looked at in the buffer; it costs a few MB.
constexpr uintptr_t kKeptBehind = uintptr_t{4} << 20;

}  // namespace

void CGoesProcessor::ReleaseSearchedInput() {
#ifdef __linux__
  if (!releaseSearchedInput || !DataBuffer || !syncSearchPtr || !lastSyncPtr) return;
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t base = reinterpret_cast<uintptr_t>(DataBuffer);
  const uintptr_t searched = std::min(reinterpret_cast<uintptr_t>(syncSearchPtr),
                                      reinterpret_cast<uintptr_t>(lastSyncPtr));
  uintptr_t mark = reinterpret_cast<uintptr_t>(inputReleasedUpTo);
  // After a compaction (or with a new buffer) the mark lies ahead of the
  // search: the pages behind it are in use again.
  if (mark < base || mark > searched) mark = base;
  const uintptr_t keptFrom = searched - base > kKeptBehind ? searched - kKeptBehind : base;
  const uintptr_t from = (mark + page - 1) & ~(page - 1);
  const uintptr_t to = keptFrom & ~(page - 1);
  if (to > from && to - from >= kReleaseStep) {
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    mark = to;
  }
  inputReleasedUpTo = DataBuffer + (mark - base);
#endif
}
