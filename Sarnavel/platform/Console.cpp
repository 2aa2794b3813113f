// Every line the processor prints goes through here.
#include <cstdarg>

#include "Sarnavel/receiver/GoesProcessor.h"

void CGoesProcessor::Print(const char* format, ...) {
  std::FILE* out = settings.console ? settings.console : stdout;
  va_list args;
  va_start(args, format);
  std::vfprintf(out, format, args);
  va_end(args);
}
