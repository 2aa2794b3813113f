// The processor's default clock: local date and time.
#include <ctime>

#include "Sarnavel/receiver/GoesProcessor.h"

std::tm SystemLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}
