/* SPDX-License-Identifier: MIT */
// `torsvit serve`: the designer in the browser. One page of our own,
// built into the program, and a JSON API under /api/ that takes the same
// tasks as --task and answers the same objects as --format json, each
// request on a library state of its own (reset for it; what the states
// worked out of the tables' images, shared by all, is kept until a table
// file changes).
#pragma once

#include <string>
#include <vector>

namespace torsvit::cli {

struct TServeOptions {
  std::string Listen = "127.0.0.1";  // the address to listen on
  bool ListenGiven = false;          // --listen was given: warn
  int Port = 8080;                   // 0: any free port (the line on standard output names it)
  std::string Tables;                // empty: the shipped tables
  std::vector<std::string> Hosts;    // further names the Host header may carry
  double SearchSeconds = 15;         // the time budget of a sizing request
  double SearchCombinations = 1e10;  // the combinations it may try
};

struct THttpConfig;
// The server's limits and workers (serve/http_server.h); also those of the
// bare server the benchmark measures it against.
THttpConfig ServeHttpConfig();

// Serves until SIGINT or SIGTERM; returns the exit status (0 after a
// clean stop, 2 when the address cannot be bound or an option is bad).
int RunServe(const TServeOptions& options);

}  // namespace torsvit::cli
