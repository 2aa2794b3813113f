#pragma once
// The network ends of `receive`: --subscribe (input from a publisher) and
// --publish-frames (the accepted frames to subscribers), read from the
// command line.
#include <memory>
#include <string>

#include "Sarnavel/Sarnavel.h"
#include "lritrx/CommandLine.h"
#include "lritrx/SymbolFormat.h"
#include "lritrx/input/FramePublisher.h"
#include "lritrx/input/NetworkSubscription.h"

namespace lritrx {

// With --subscribe, opens the subscription (its stream is the input);
// otherwise leaves `subscription` empty. Throws UsageError for a format a
// publisher does not send; false with `error` when the socket is refused.
bool OpenSubscription(const CommandLine& cl, SymbolFormat format,
                      std::unique_ptr<NetworkSubscription>& subscription, std::string& error);

// With --publish-frames, listens and hooks the publisher to
// settings.frameAccepted; with --publish-wait S, waits up to S seconds for a
// first subscriber. False with `error` when the socket is refused.
bool OpenPublisher(const CommandLine& cl, Sarnavel::Settings& settings,
                   std::unique_ptr<FramePublisher>& publisher, std::string& error);

// Summary lines of the network ends in use ("" when none):
//   "  network   N messages (B bytes), D dropped: not one frame long\n"
//   "  published N frames\n"
std::string NetworkSummary(const NetworkSubscription* subscription, const FramePublisher* publisher);

}  // namespace lritrx
