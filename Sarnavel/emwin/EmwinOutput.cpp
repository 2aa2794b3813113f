// Writing a completed EMWIN bulletin: its parts gathered from the ring into
// one buffer, named by the extension it carries.
#include <cstring>
#include <string>
#include <strings.h>

#include "Sarnavel/emwin/EmwinHeader.h"
#include "Sarnavel/emwin/EmwinRing.h"
#include "Sarnavel/platform/OutputNames.h"
#include "Sarnavel/receiver/GoesProcessor.h"

namespace {

enum class EmwinKind { Standard, Archive, NonStandard };

// The extension stands after the 8-character stem and its '.'; a name cut
// short by a zero byte has none.
EmwinKind Classify(const std::string& name) {
  constexpr size_t kExtensionAt = 9;
  if (name.size() <= kExtensionAt) return EmwinKind::NonStandard;
  const char* ext = name.c_str() + kExtensionAt;
  for (const char* standard : {"TXT", "JPG", "GIF", "UID"})
    if (strcasecmp(ext, standard) == 0) return EmwinKind::Standard;
  for (const char* archive : {"ZIP", "ZIS"})
    if (strcasecmp(ext, archive) == 0) return EmwinKind::Archive;
  return EmwinKind::NonStandard;
}

}  // namespace

void CGoesProcessor::EmwinDisplay(int indx) {
  if (indx < 0 || indx >= EMWIN_SLOT_COUNT) return;
  int parts = emwinSlot[indx].totalParts;
  if (parts < 1 || parts > EMWIN_MAX_PARTS) return;

  emwinTempPtr = EmwinTempBuffer;
  for (int p = 0; p < parts; ++p) {
    emwin::RingRead(EmwinData, emwinDataEnd, emwinPartData[p][indx], emwinTempPtr,
                    emwin::kDataBytes);
    emwinTempPtr += emwin::kDataBytes;
  }
  emwinTempPtr = EmwinTempBuffer;
  size_t fileBytes = static_cast<size_t>(parts) * emwin::kDataBytes;

  ++stats.emwinFiles;
  const char* stored = reinterpret_cast<const char*>(EmwinFileName[indx]);
  std::string name(stored, strnlen(stored, emwin::kNameBytes));
  std::string outputName = name;
  const std::string shown = EscapedName(name);
  switch (Classify(name)) {
    case EmwinKind::Standard:
      Print("\nEMWIN FILE COMPLETED: %s\n\n", shown.c_str());
      break;
    case EmwinKind::Archive:
      // Both archive forms are stored as ZIP.
      outputName = name.substr(0, 11) + "P";
      Print("\nEMWIN FILE COMPLETED: %s\n\n", shown.c_str());
      break;
    case EmwinKind::NonStandard:
      Print("\nNon-Standard File Found:%s \n", shown.c_str());
      Print("\nEMWIN NON STANDARD FILE COMPLETED: %s\n\n", shown.c_str());
      break;
  }
  // A file that cannot be written is reported by the writer.
  WriteOutputFile(settings.emwinFolder, outputName, EmwinTempBuffer, fileBytes);
}
