/*
 * Serves the latest statistics over HTTP at /metrics in the Prometheus text format. Set stores a
 * copy under the mutex, and Handle, running on civetweb's threads, copies it out again and formats
 * it. Open starts the server and the destructor stops it, using the host and port that Open
 * remembered.
 */
#include "lritrx/monitor/MetricsServer.h"

#include <civetweb.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "lritrx/monitor/StatisticsMetrics.h"
#include "lritrx/monitor/StatsdSender.h"

namespace lritrx {

std::unique_ptr<MetricsServer> MetricsServer::Open(const std::string& hostPort, std::string& error) {
  std::string host, port;
  if (!SplitHostPort(hostPort, host, port)) {
    error = "--metrics needs HOST:PORT, not '" + hostPort + "'";
    return nullptr;
  }
  // civetweb's form: PORT for every interface, ADDRESS:PORT, [V6]:PORT.
  std::string listen = host == "*" ? port
                       : host.find(':') != std::string::npos ? "[" + host + "]:" + port
                                                             : host + ":" + port;
  // A static initializer runs once per process, so further servers do not initialize the library
  // again.
  static const unsigned features = mg_init_library(0);
  (void)features;
  std::unique_ptr<MetricsServer> server(new MetricsServer());
  const char* options[] = {"listening_ports", listen.c_str(), "num_threads", "2", nullptr};
  mg_callbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  // civetweb's own messages stay off standard error; the reason comes back
  // through the error buffer.
  callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
  // The server's address goes to civetweb here and to the handler below, so the object must stay
  // in place until the destructor has stopped the context.
  mg_init_data init{&callbacks, server.get(), options};
  char text[256] = "";
  unsigned code = 0;
  mg_error_data failure{&code, text, sizeof text};
  server->context_ = mg_start2(&init, &failure);
  if (!server->context_) {
    error = "cannot serve metrics on " + hostPort + ": " + (text[0] ? text : "refused");
    return nullptr;
  }
  mg_set_request_handler(server->context_, "/metrics", &MetricsServer::Handle, server.get());
  // "*" is no address to connect to, so the destructor knocks on the loopback address instead.
  server->wakeHost_ = host == "*" ? "127.0.0.1" : host;
  server->wakePort_ = port;
  return server;
}

namespace {

// Opens and drops one TCP connection to HOST:PORT, if it can.
void Knock(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Failures are ignored: a knock only hastens the stop, which happens without it too.
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return;
  for (addrinfo* a = found; a; a = a->ai_next) {
    int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    bool connected = connect(fd, a->ai_addr, a->ai_addrlen) == 0;
    close(fd);
    if (connected) break;
  }
  freeaddrinfo(found);
}

}  // namespace

MetricsServer::~MetricsServer() {
  // Empty when Open failed to start the server; there is nothing to stop then.
  if (!context_) return;
  // civetweb's listener looks at its stop flag only between connections or
  // every two seconds; knocking on it lets the server stop at once.
  std::atomic<bool> stopped{false};
  // mg_stop blocks until civetweb's threads have ended, so it runs on its own thread while this
  // one knocks.
  std::thread stopper([&] {
    mg_stop(context_);
    stopped = true;
  });
  // At most 200 rounds with 10 ms pauses, about two seconds or more; after that the join simply
  // waits.
  for (int i = 0; i < 200 && !stopped; ++i) {
    Knock(wakeHost_, wakePort_);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  stopper.join();
}

void MetricsServer::Set(const Sarnavel::Statistics& stats) {
  std::lock_guard<std::mutex> lock(mutex_);
  stats_ = stats;
}

int MetricsServer::Handle(mg_connection* connection, void* self) {
  auto* server = static_cast<MetricsServer*>(self);
  Sarnavel::Statistics stats;
  {
    // Only the copy is made under the lock, so a slow client does not hold up Set.
    std::lock_guard<std::mutex> lock(server->mutex_);
    stats = server->stats_;
  }
  const std::string body = PrometheusText(StatisticsMetrics(stats));
  mg_printf(connection,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
            "Content-Length: %zu\r\nConnection: close\r\n\r\n",
            body.size());
  mg_write(connection, body.data(), body.size());
  // A nonzero result tells civetweb that the request has been answered.
  return 200;
}

}  // namespace lritrx
