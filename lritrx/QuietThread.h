#pragma once
// A helper thread for the station's own work. The stop signals stay with the
// reception thread, whose blocking reads they interrupt: the new thread is
// started with them blocked and inherits that mask.
#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>

namespace lritrx {

// The thread running `work`, named `name` (at most 15 characters) where
// `top -H` and profilers show threads; one not joinable where no thread can
// be had.
template <typename Work>
std::thread StartWithoutStopSignals(const char* name, Work&& work) {
  sigset_t stops, before;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  std::thread thread;
  try {
    thread = std::thread(std::forward<Work>(work));
    pthread_setname_np(thread.native_handle(), name);
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

}  // namespace lritrx
