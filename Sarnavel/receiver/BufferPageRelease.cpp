// The slot buffers and the file buffer are 16 MB each, allocated untouched.
// A large file leaves the pages it used resident for good, and over a long
// pass every slot would come to hold the largest file it ever gathered.
// Once such a file is done its pages go back to the system; the first few
// kB stay, so that small files, which are most of them, cost no system
// call. A page touched again later comes back zero-filled, before it is
// written.
#include <cstdint>

#include "Sarnavel/receiver/GoesProcessor.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Files up to this size leave their pages in place.
constexpr size_t kReleaseAbove = size_t{1} << 20;
// Bytes at the start of a buffer that are never released.
constexpr size_t kKeptFront = size_t{64} << 10;

}  // namespace

void CGoesProcessor::ReleaseBufferPages(uint8_t* buffer, size_t used) {
#ifdef __linux__
  if (!releaseBufferPages || !buffer || used <= kReleaseAbove) return;
  static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
  // Whole pages only: the partial pages at either end may share memory with
  // something else.
  const uintptr_t from = (start + kKeptFront + page - 1) & ~(page - 1);
  const uintptr_t to = (start + used) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)buffer;
  (void)used;
#endif
}

void CGoesProcessor::EmptySlotBuffer(int slot) {
  if (slot < 0 || slot >= SLOT_BUFFER_COUNT || !LRITFile[slot]) return;
  ReleaseBufferPages(LRITFile[slot], static_cast<size_t>(lritWritePtr[slot] - LRITFile[slot]));
  lritWritePtr[slot] = LRITFile[slot];
}
