// SPDX-License-Identifier: MIT
// Bytes as a connection of `torsvit serve` sends them, through the
// server's strict reading of requests (framing, header lines, bodies) and
// its screening of each request read. Beyond no crash and no sanitizer
// report: a request read whole is read alike from the same bytes cut
// short (never "done" early, never refused for bytes yet to come), reads
// back the same once written out plainly, holds no byte a header cannot
// hold, and every refusal is a short message that JSON can carry.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "serve/guard.h"
#include "serve/http_request.h"

using namespace torsvit::cli;

namespace {

constexpr std::size_t kLongestMessage = 400;

void CheckMessage(const std::string& why) {
  FUZZ_CHECK(!why.empty() && why.size() < kLongestMessage);
  FUZZ_CHECK(nlohmann::json::accept(nlohmann::json(why).dump()));
}

// The request as a plain client would send it.
std::string Written(const THttpRequest& r) {
  std::string out = r.Method + " " + r.Target + (r.Minor == 1 ? " HTTP/1.1\r\n" : " HTTP/1.0\r\n");
  for (const THttpHeader& h : r.Headers) out += h.Name + ":" + h.Value + "\r\n";
  return out + "\r\n" + r.Body;
}

void CheckRequest(const THttpRequest& r, const THttpLimits& limits) {
  FUZZ_CHECK(KnownHttpMethod(r.Method));
  FUZZ_CHECK(r.Path == "*" || (!r.Path.empty() && r.Path.front() == '/'));
  FUZZ_CHECK(r.Body.size() <= limits.BodyBytes);
  FUZZ_CHECK(r.Headers.size() <= limits.Headers);
  for (const THttpHeader& h : r.Headers) {
    FUZZ_CHECK(!h.Name.empty());
    for (const char c : h.Name)
      FUZZ_CHECK(c > 0x20 && c < 0x7f && c != ':' && !(c >= 'A' && c <= 'Z'));
    for (const char c : h.Value) FUZZ_CHECK(c != '\r' && c != '\n' && c != '\0');
  }
  const auto lengths = r.Values("content-length");
  FUZZ_CHECK(lengths.size() <= 1 && r.Values("transfer-encoding").empty());
  if (lengths.empty()) FUZZ_CHECK(r.Body.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const THttpLimits limits{256, 1024, 16, 2048};  // small, so the fuzzer reaches every limit
  const std::vector<std::string> hosts = AllowedHosts("127.0.0.1", {"springs.test"}, 8080);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  // A connection's bytes: one request after another, as pipelined.
  for (int k = 0; k < 8 && !rest.empty(); ++k) {
    const THttpParse p = ParseHttpRequest(rest, limits);
    if (p.State == THttpState::Refused) {
      FUZZ_CHECK(p.Status >= 400 && p.Status < 600);
      CheckMessage(p.Why);
      return 0;
    }
    if (p.State == THttpState::More) {
      FUZZ_CHECK(!p.HeadDone || p.Used > rest.size());
      return 0;
    }
    FUZZ_CHECK(p.Used > 0 && p.Used <= rest.size());
    const THttpRequest& r = p.Request;
    CheckRequest(r, limits);
    // Cut anywhere short of its end, the request is still coming.
    for (const std::size_t cut : {p.Used - 1, p.Used / 2, p.Used * 7 / 8}) {
      const THttpParse q = ParseHttpRequest(rest.substr(0, cut), limits);
      FUZZ_CHECK(q.State == THttpState::More);
    }
    // Written out plainly (no longer than it came), it reads the same.
    const std::string again = Written(r);
    const THttpParse w = ParseHttpRequest(again, limits);
    FUZZ_CHECK(w.State == THttpState::Done && w.Used == again.size());
    FUZZ_CHECK(w.Request.Method == r.Method && w.Request.Path == r.Path &&
               w.Request.Authority == r.Authority && w.Request.Body == r.Body &&
               w.Request.KeepAlive == r.KeepAlive && w.Request.Headers.size() == r.Headers.size());
    if (const auto refusal = ScreenRequest(r, hosts)) {
      FUZZ_CHECK(refusal->Status >= 400 && refusal->Status < 500);
      CheckMessage(refusal->Why);
    }
    rest.remove_prefix(p.Used);
  }
  return 0;
}
