#include "lritrx/input/FramePublisher.h"

#include <nng/nng.h>
#include <nng/protocol/pubsub0/pub.h>

#include <chrono>
#include <thread>

namespace lritrx {
namespace {

// Frames queued per subscriber before the slowest loses some: several
// seconds of the downlink.
constexpr int kQueueFrames = 8192;
// Time given to queued frames to leave before the socket closes.
constexpr auto kDrainTime = std::chrono::milliseconds(300);

}  // namespace

void FramePublisher::PipeEvent(uint32_t, int event, void* self) {
  auto* p = static_cast<FramePublisher*>(self);
  if (event == NNG_PIPE_EV_ADD_POST) ++p->subscribers_;
  if (event == NNG_PIPE_EV_REM_POST) --p->subscribers_;
}

std::unique_ptr<FramePublisher> FramePublisher::Open(const std::string& url, std::string& error) {
  std::unique_ptr<FramePublisher> p(new FramePublisher());
  nng_socket socket;
  int rv = nng_pub0_open(&socket);
  if (rv != 0) {
    error = std::string("cannot open a publisher socket: ") + nng_strerror(rv);
    return nullptr;
  }
  p->socket_ = socket.id;
  auto notify = [](nng_pipe pipe, nng_pipe_ev event, void* self) {
    PipeEvent(pipe.id, int(event), self);
  };
  nng_pipe_notify(socket, NNG_PIPE_EV_ADD_POST, notify, p.get());
  nng_pipe_notify(socket, NNG_PIPE_EV_REM_POST, notify, p.get());
  nng_socket_set_int(socket, NNG_OPT_SENDBUF, kQueueFrames);
  rv = nng_listen(socket, url.c_str(), nullptr, 0);
  if (rv != 0) {
    error = "cannot publish on " + url + ": " + nng_strerror(rv);
    return nullptr;  // the destructor closes the socket
  }
  return p;
}

FramePublisher::~FramePublisher() {
  if (published_ > 0 && subscribers_ > 0) std::this_thread::sleep_for(kDrainTime);
  nng_close(nng_socket{socket_});
}

bool FramePublisher::WaitForSubscriber(double seconds) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (subscribers_ == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return subscribers_ > 0;
}

void FramePublisher::Publish(const uint8_t* frame, size_t length) {
  // The socket copies the frame; a full queue drops it for that subscriber.
  if (nng_send(nng_socket{socket_}, const_cast<uint8_t*>(frame), length, NNG_FLAG_NONBLOCK) == 0)
    ++published_;
}

}  // namespace lritrx
