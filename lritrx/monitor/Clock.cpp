/*
 * Takes the steady and wall clocks together, measures durations on the steady one, and formats
 * wall time as UTC text.
 */
#include "lritrx/monitor/Clock.h"

#include <cstdio>
#include <ctime>

namespace lritrx {

Moment Now() { return {std::chrono::steady_clock::now(), std::chrono::system_clock::now()}; }

double SecondsBetween(const Moment& from, const Moment& to) {
  return std::chrono::duration<double>(to.steady - from.steady).count();
}

std::string Iso8601Utc(std::chrono::system_clock::time_point wall) {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(wall.time_since_epoch()).count();
  std::time_t seconds = std::time_t(ms / 1000);
  int millis = int(ms % 1000);
  // Division rounds toward zero, so times before 1970 need a borrow: -250 ms gives 0 s and -250,
  // which becomes -1 s and 750.
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

}  // namespace lritrx
