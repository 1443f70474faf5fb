// SPDX-License-Identifier: MIT
#include "serve/guard.h"

#include <algorithm>
#include <cctype>

namespace torsvit::cli {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Shown(std::string_view s) { return HttpShown(s, 80); }

bool Allowed(const std::vector<std::string>& hosts, const std::string& host) {
  return std::find(hosts.begin(), hosts.end(), Lower(host)) != hosts.end();
}

TScreenRefusal Refusal(int status, std::string why) {
  TScreenRefusal r;
  r.Status = status;
  r.Why = std::move(why);
  return r;
}

std::optional<TScreenRefusal> HostProblem(const THttpRequest& r,
                                          const std::vector<std::string>& hosts) {
  const auto named = r.Values("host");
  const std::string only = "this server answers only for " + hosts.front();
  if (named.size() != 1)
    return Refusal(403, "Host: a request names one host, this one names " +
                            std::to_string(named.size()) + "; " + only);
  const std::string host(named.front());
  if (!Allowed(hosts, host)) return Refusal(403, "Host \"" + Shown(host) + "\": " + only);
  // An absolute address names its host itself: two names, two servers.
  if (!r.Authority.empty() && Lower(host) != r.Authority)
    return Refusal(400, "the request line names the host \"" + Shown(r.Authority) +
                            "\", its Host header \"" + Shown(host) + "\"");
  return std::nullopt;
}

// A request from a page of another origin (a form or script of some other
// site) is refused even when it names this host. A request of no page
// (a program's) carries no Origin at all.
std::optional<TScreenRefusal> OriginProblem(const THttpRequest& r,
                                            const std::vector<std::string>& hosts) {
  const auto origins = r.Values("origin");
  if (origins.empty()) return std::nullopt;
  if (origins.size() > 1)
    return Refusal(403, "Origin: a request comes from one page, this one names " +
                            std::to_string(origins.size()));
  const std::string origin = Lower(std::string(origins.front()));
  for (const std::string& h : hosts)
    if (origin == "http://" + h) return std::nullopt;
  return Refusal(
      403, "Origin \"" + Shown(origins.front()) + "\": requests from other sites are refused");
}

}  // namespace

std::vector<std::string> AllowedHosts(const std::string& listen,
                                      const std::vector<std::string>& extra, int port) {
  const std::string p = ":" + std::to_string(port);
  std::vector<std::string> names;
  const auto add = [&](const std::string& host) {
    const std::string h =
        host.find(':') != std::string::npos && host.front() != '[' ? "[" + host + "]" : host;
    names.push_back(Lower(h + p));
    if (port == 80) names.push_back(Lower(h));
  };
  add(listen);
  if (listen == "127.0.0.1" || listen == "localhost" || listen == "::1") {
    add("127.0.0.1");
    add("localhost");
    add("::1");
  }
  for (const std::string& h : extra) add(h);
  return names;
}

std::optional<TScreenRefusal> ScreenRequest(const THttpRequest& r,
                                            const std::vector<std::string>& hosts) {
  if (auto bad = HostProblem(r, hosts)) return bad;
  if (auto bad = OriginProblem(r, hosts)) return bad;
  if (r.Method != "GET" && r.Method != "HEAD" && r.Method != "POST") {
    TScreenRefusal bad =
        Refusal(405, Shown(r.Method) + " " + Shown(r.Path) + ": use GET or POST (HEAD too)");
    bad.Headers.emplace_back("Allow", "GET, HEAD, POST");
    return bad;
  }
  if (r.Method == "POST") {
    // Only a JSON body: a plain form of another site cannot send one
    // without the browser asking this server first, which it never allows.
    const std::string type = Lower(r.Value("content-type"));
    if (type != "application/json" && type.rfind("application/json;", 0) != 0)
      return Refusal(415, "the request: send the task as Content-Type application/json");
  }
  return std::nullopt;
}

}  // namespace torsvit::cli
