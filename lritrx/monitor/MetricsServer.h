#pragma once
// --metrics HOST:PORT: a Prometheus text endpoint at /metrics, served by
// civetweb on its own threads from the latest statistics the receive loop
// handed over (a copy taken under a lock; the text is made per request).
#include <memory>
#include <mutex>
#include <string>

#include "Sarnavel/Statistics.h"

struct mg_context;
struct mg_connection;

namespace lritrx {

class MetricsServer {
 public:
  // Listens on HOST:PORT (*:PORT for every interface). Null with `error`
  // when the address is refused (in use, not ours, not a HOST:PORT).
  static std::unique_ptr<MetricsServer> Open(const std::string& hostPort, std::string& error);
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // The figures the next request gets.
  void Set(const Sarnavel::Statistics& stats);

 private:
  MetricsServer() = default;
  static int Handle(mg_connection* connection, void* self);

  mg_context* context_ = nullptr;
  std::string wakeHost_, wakePort_;  // where a connection reaches the listener
  std::mutex mutex_;
  Sarnavel::Statistics stats_;
};

}  // namespace lritrx
