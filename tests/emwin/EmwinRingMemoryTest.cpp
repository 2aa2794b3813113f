// A long EMWIN stream wraps the ring many times: the pages behind the
// search that no bulletin in progress needs go back to the system, while
// every bulletin is still written whole.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "EmwinStation.h"

namespace {

using sim::Bytes;

std::pair<uintptr_t, uintptr_t> WholePages(const uint8_t* begin, size_t length) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  return {(reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1),
          (reinterpret_cast<uintptr_t>(begin) + length) & ~(page - 1)};
}

size_t ResidentBytes(const uint8_t* begin, size_t length) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  auto [from, to] = WholePages(begin, length);
  std::vector<unsigned char> flags((to - from) / page);
  if (mincore(reinterpret_cast<void*>(from), to - from, flags.data()) != 0) return SIZE_MAX;
  size_t resident = 0;
  for (unsigned char f : flags) resident += (f & 1) ? page : 0;
  return resident;
}

TEST(EmwinRingMemory, PagesBehindTheSearchAreReturned) {
  constexpr int kRing = 8 << 20;
  EmwinStation s(kRing);
  s.proc.settings.syncFiles = false;
  // The ring may reuse memory that is resident already: start from none.
  auto [from, to] = WholePages(s.proc.EmwinData, kRing);
  madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);

  // About 30 MB of bulletins of 1 to 40 parts, names repeating.
  Bytes stream;
  int bulletins = 0;
  std::map<std::string, Bytes> last;
  for (uint32_t b = 0; stream.size() < (30u << 20); ++b, ++bulletins) {
    char name[13];
    std::snprintf(name, sizeof name, "BULL%04u.TXT", b % 1000);
    Bytes text = sim::EmwinText(1024 * (1 + b % 40) - 100, b);
    Bytes one = sim::EmwinBulletin(name, text);
    stream.insert(stream.end(), one.begin(), one.end());
    last[name] = sim::EmwinBulletinFile(text);
  }
  s.FeedAll(stream);
  EXPECT_EQ(s.proc.stats.emwinFiles, uint64_t(bulletins));
  EXPECT_EQ(s.proc.stats.filesWritten, uint64_t(bulletins));
  EXPECT_EQ(s.Written(), last);
  // What stays: the last release step (4 MB), the 1 MB kept behind the
  // oldest part needed, and what came after the last step.
  EXPECT_LT(ResidentBytes(s.proc.EmwinData, kRing), size_t(kRing) * 3 / 4);
  EXPECT_GT(s.proc.emwinBytesWritten, uint32_t(3 * kRing)) << "the ring has wrapped";
}

}  // namespace
