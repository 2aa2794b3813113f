#include "lritrx/monitor/MetricsServer.h"

#include <civetweb.h>

#include <cstring>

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
  static const unsigned features = mg_init_library(0);
  (void)features;
  std::unique_ptr<MetricsServer> server(new MetricsServer());
  const char* options[] = {"listening_ports", listen.c_str(), "num_threads", "2", nullptr};
  mg_callbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  // civetweb's own messages stay off standard error; the reason comes back
  // through the error buffer.
  callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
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
  return server;
}

MetricsServer::~MetricsServer() {
  if (context_) mg_stop(context_);
}

void MetricsServer::Set(const Sarnavel::Statistics& stats) {
  std::lock_guard<std::mutex> lock(mutex_);
  stats_ = stats;
}

int MetricsServer::Handle(mg_connection* connection, void* self) {
  auto* server = static_cast<MetricsServer*>(self);
  Sarnavel::Statistics stats;
  {
    std::lock_guard<std::mutex> lock(server->mutex_);
    stats = server->stats_;
  }
  const std::string body = PrometheusText(StatisticsMetrics(stats));
  mg_printf(connection,
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
            "Content-Length: %zu\r\nConnection: close\r\n\r\n",
            body.size());
  mg_write(connection, body.data(), body.size());
  return 200;
}

}  // namespace lritrx
