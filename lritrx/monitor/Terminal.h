#pragma once
// The one place where a receive run prints: its own lines on standard
// output, failures and the summary on standard error, and the progress line
// that stands at the bottom of a terminal. A stream whose reader has gone
// (EPIPE) is dropped silently, once noted through `onClosed`, and reception
// goes on. Reception and the product stage print from their own threads:
// each call writes its text whole, never between another's bytes.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace lritrx {

class Terminal {
 public:
  Terminal();

  // Each takes whole lines, their '\n' included. `onClosed` is told after
  // the text's turn is over, so it may print itself.
  void Out(const std::string& text);
  void Err(const std::string& text);
  // The program's own lines (files, lock, link): standard output, unless
  // that carries JSON for another program.
  void Own(const std::string& text) { ownOnErr_ ? Err(text) : Out(text); }
  void OwnLinesToErr(bool toErr) { ownOnErr_ = toErr; }
  // Rewrites the progress line; only where standard error is a terminal.
  void Progress(const std::string& line);
  void ClearProgress();

  bool progressShown() const { return progressOnTerminal_; }
  // Told once per stream, with e.g. "standard output: Broken pipe".
  void OnClosed(std::function<void(const std::string&)> note) { onClosed_ = std::move(note); }

 private:
  // What streams a call found closed, told once its turn is over.
  using Closed = std::vector<std::string>;
  // Both with `mutex_` held.
  void Write(int fd, const std::string& text, Closed& closedNow);
  void ClearProgressLocked(Closed& closedNow);
  void Print(int fd, const std::string& text);
  void TellClosed(const Closed& closedNow);

  std::mutex mutex_;
  bool progressOnTerminal_ = false;
  bool progressVisible_ = false;
  std::atomic<bool> ownOnErr_{false};
  bool closed_[3] = {false, false, false};
  std::function<void(const std::string&)> onClosed_;
};

}  // namespace lritrx
