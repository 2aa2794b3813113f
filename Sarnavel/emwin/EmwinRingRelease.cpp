// The EMWIN ring is 100 MB and the stream fills it in about a day; after
// that every page of it would stay resident. Bytes behind the search that
// no bulletin in progress still needs are never read again before they are
// written anew, so their pages go back to the system, a few MB at a time.
#include <algorithm>
#include <cstdint>

#include "Sarnavel/receiver/GoesProcessor.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Released once per this many bytes appended.
constexpr uint32_t kReleaseEvery = uint32_t{4} << 20;
// Kept behind the oldest part still needed, whatever the bookkeeping says.
constexpr size_t kKeptBehind = size_t{1} << 20;

#ifdef __linux__
void ReleaseWholePages(uint8_t* from, uint8_t* to) {
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t a = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  uintptr_t b = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
  if (b > a) madvise(reinterpret_cast<void*>(a), b - a, MADV_DONTNEED);
}
#endif

}  // namespace

void CGoesProcessor::ReleaseConsumedEmwin(uint32_t writtenBefore) {
#ifdef __linux__
  if (!releaseBufferPages || !EmwinData) return;
  // Only when the appended bytes cross a release step.
  if (writtenBefore / kReleaseEvery == emwinBytesWritten / kReleaseEvery) return;
  const size_t size = static_cast<size_t>(emwinDataEnd - EmwinData);
  const size_t unread = emwinBytesWritten - emwinBytesConsumed;
  if (unread >= size) return;  // the stream has outrun the search
  const size_t readAt = static_cast<size_t>(emwinReadPtr - EmwinData);
  // How far behind the search the oldest part of a bulletin in progress lies.
  size_t needed = 0;
  for (int s = 0; s < EMWIN_SLOT_COUNT; ++s) {
    if (!emwinSlot[s].active || !emwinPartData[0][s]) continue;
    size_t at = static_cast<size_t>(emwinPartData[0][s] - EmwinData);
    needed = std::max(needed, (readAt + size - at) % size);
  }
  if (unread + needed + kKeptBehind >= size) return;
  // From the write position on, this many bytes are what was consumed long ago.
  size_t free = size - unread - needed - kKeptBehind;
  uint8_t* from = emwinWritePtr;
  size_t first = std::min(free, static_cast<size_t>(emwinDataEnd - from));
  ReleaseWholePages(from, from + first);
  if (free > first) ReleaseWholePages(EmwinData, EmwinData + (free - first));
#else
  (void)writtenBefore;
#endif
}
