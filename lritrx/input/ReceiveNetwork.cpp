/*
 * Turns the command line's network options into live objects for the receive loop. Each opener
 * returns true with its pointer untouched when its option is absent, so callers tell "not asked
 * for" from "refused" by the return value. Contradictory options throw UsageError before any
 * socket is opened. The publisher is fed through the settings' frame callback, and the summary
 * reads the counters of whichever ends exist.
 */
#include "lritrx/input/ReceiveNetwork.h"

#include "lritrx/input/CaduRestorer.h"

namespace lritrx {

bool OpenSubscription(const CommandLine& cl, SymbolFormat format,
                      std::unique_ptr<NetworkSubscription>& subscription, std::string& error) {
  auto url = cl.Value("subscribe");
  if (!url) {
    // An option that only tunes a subscription is refused on its own rather than silently ignored.
    if (cl.Has("idle-exit")) throw UsageError("--idle-exit needs --subscribe");
    return true;
  }
  if (format != SymbolFormat::Vcdu && format != SymbolFormat::SoftI8)
    throw UsageError("--subscribe takes --format vcdu (frames) or soft-i8 (soft symbols)");
  if (!cl.Positional().empty()) throw UsageError("--subscribe and an INPUT exclude each other");
  SubscriptionOptions options;
  options.url = *url;
  // One frame a message; a message of another length is dropped whole, so
  // that the frames after it stay aligned.
  options.messageBytes = format == SymbolFormat::Vcdu ? kVcduBytes : 0;
  options.idleExitSeconds = cl.Number("idle-exit", 0);
  if (options.idleExitSeconds < 0) throw UsageError("--idle-exit needs SECONDS of 0 or more");
  subscription = NetworkSubscription::Open(options, error);
  return subscription != nullptr;
}

bool OpenPublisher(const CommandLine& cl, Sarnavel::Settings& settings,
                   std::unique_ptr<FramePublisher>& publisher, std::string& error) {
  auto url = cl.Value("publish-frames");
  if (!url) {
    if (cl.Has("publish-wait")) throw UsageError("--publish-wait needs --publish-frames");
    return true;
  }
  double wait = cl.Number("publish-wait", 0);
  if (wait < 0) throw UsageError("--publish-wait needs SECONDS of 0 or more");
  publisher = FramePublisher::Open(*url, error);
  if (!publisher) return false;
  FramePublisher* p = publisher.get();
  // The callback already installed is copied and called first, so hooking the publisher in adds to
  // it instead of replacing it. The lambda holds a bare pointer, so `publisher` must outlive the
  // last call of settings.frameAccepted.
  auto previous = settings.frameAccepted;
  settings.frameAccepted = [p, previous](const uint8_t* frame, size_t length) {
    if (previous) previous(frame, length);
    p->Publish(frame, length);
  };
  // With a wait of 0, the default, start-up does not pause here.
  if (wait > 0) publisher->WaitForSubscriber(wait);
  return true;
}

std::string NetworkSummary(const NetworkSubscription* subscription, const FramePublisher* publisher) {
  std::string text;
  if (subscription) {
    SubscriptionCounts c = subscription->counts();
    text += "  network   " + std::to_string(c.messages) + " messages (" + std::to_string(c.bytes) +
            " bytes), " + std::to_string(c.wrongLength) + " dropped: not one frame long\n";
  }
  if (publisher) text += "  published " + std::to_string(publisher->published()) + " frames\n";
  return text;
}

}  // namespace lritrx
