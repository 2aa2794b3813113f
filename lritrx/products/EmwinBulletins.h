#pragma once
// EMWIN bulletins into DIR/emwin: those of the type-214 stream (the
// processor writes them there; `lritrx products` copies them), and the
// members of ZIP archives: HRIT EMWIN files (file type 2, NOAA product 9,
// compression 10, the data field a ZIP archive) and the stream's ZIS
// archives (kept as .ZIP beside what they hold). Filters (shell patterns,
// case ignored) keep only the bulletins a station uses; archives of the
// stream stay whatever the filters say.
#include <string>
#include <vector>

#include "lritrx/LritHeaders.h"

namespace lritrx {

class BulletinFilter {
 public:
  explicit BulletinFilter(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}
  // Every name when there are no patterns.
  bool Wanted(const std::string& name) const;

 private:
  std::vector<std::string> patterns_;
};

bool IsHritEmwinFile(const LritFile& file);
// ".ZIP" whatever the case: an archive the processor wrote.
bool IsZipName(const std::string& name);

// The name under which an HRIT EMWIN archive is kept (--keep-zip).
std::string ArchiveName(const LritFile& file);

}  // namespace lritrx
