#pragma once
// The one place where the station program reads the clock: a steady time
// for durations and intervals, and the wall clock for time stamps.
#include <chrono>
#include <string>

namespace lritrx {

struct Moment {
  std::chrono::steady_clock::time_point steady;
  std::chrono::system_clock::time_point wall;
};

Moment Now();

// Seconds from `from` to `to` on the steady clock.
double SecondsBetween(const Moment& from, const Moment& to);

// "2026-12-24T20:51:07.250Z": UTC, milliseconds.
std::string Iso8601Utc(std::chrono::system_clock::time_point wall);

}  // namespace lritrx
