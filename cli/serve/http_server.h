/* SPDX-License-Identifier: MIT */
// The HTTP/1.1 server under `torsvit serve`, built for clients that may be
// hostile: one thread reads every connection without blocking, so a
// client sending a byte at a time holds no worker; a request must be whole
// (header and body) within a deadline, an idle kept-alive connection is
// closed after a while and first when connections run short; the workers
// take requests from bounded queues and a full queue is answered 503 at
// once; a computation learns that its client has gone; a stop ends within
// a second.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "serve/http_request.h"

namespace torsvit::cli {

struct THttpAnswer {
  int Status = 200;
  std::vector<std::pair<std::string, std::string>> Headers;  // Content-Length is the server's
  std::string Body;
  bool Close = false;  // close the connection after this answer
};

struct THttpPool {
  std::size_t Threads = 1;
  std::size_t Queue = 1;  // requests waiting beyond those being worked on
  std::string Busy;       // the refusal's text when all are taken
};

struct THttpConfig {
  THttpLimits Limits;
  std::chrono::milliseconds RequestDeadline{10000};  // first byte to the body's last
  std::chrono::milliseconds IdleTimeout{5000};       // a connection between requests
  std::chrono::milliseconds WriteDeadline{10000};    // an answer's sending
  std::size_t MaxConnections = 512;
  std::vector<THttpPool> Pools;  // the workers, one pool per kind of request
};

// Which pool works on a request: an index into THttpConfig::Pools, or -1
// for the reading thread itself (answers from memory, at once).
using THttpRoute = std::function<int(const THttpRequest&)>;
// The answer of a request. `gone` turns true when its client has closed
// the connection or the server stops: a long computation should end then.
// HEAD is handed over as it came; the server sends no body to it.
using THttpHandler =
    std::function<THttpAnswer(const THttpRequest& request, const std::atomic<bool>& gone)>;
// The answer to a request refused before any handler saw it: by the
// reader (400, 413, 431 ...), by a deadline (408) or a full queue (503).
using THttpRefusal = std::function<THttpAnswer(int status, const std::string& why)>;

class THttpServer {
 public:
  THttpServer(THttpConfig config, THttpRoute route, THttpHandler handler, THttpRefusal refusal);
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  // Binds the address (a name, IPv4 or IPv6) and port (0: any free one);
  // the port bound, or -1 with `problem` saying why. Starts the workers
  // (throws std::system_error when not one of a pool can start).
  int Bind(const std::string& host, int port, std::string& problem);
  // Serves until Stop; then closes every connection, tells every running
  // computation its client has gone and waits for the workers up to
  // `grace`. False when some worker was still busy then.
  bool Run(std::chrono::milliseconds grace);
  // From any thread.
  void Stop();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// The reason phrase of a status ("Not Found").
const char* HttpReason(int status);

}  // namespace torsvit::cli
