/* SPDX-License-Identifier: MIT */
// What a request must show before the server answers it at all: that it
// is for this server (its Host, which a page of another site reached
// through a name of its own cannot fake: DNS rebinding), that it comes
// from this server's page or no page (its Origin), and that its method and
// body are ones the server takes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serve/http_request.h"

namespace torsvit::cli {

// The Host values a request may carry (lower case, with the port): the
// served address itself, for the loopback address the names that always
// mean it, and the further names given.
std::vector<std::string> AllowedHosts(const std::string& listen,
                                      const std::vector<std::string>& extra, int port);

struct TScreenRefusal {
  int Status = 400;
  std::string Why;
  std::vector<std::pair<std::string, std::string>> Headers;
};

// nullopt when the request may be answered; else the refusal. `hosts` as
// AllowedHosts gives them, the first the one to name in a refusal.
std::optional<TScreenRefusal> ScreenRequest(const THttpRequest& request,
                                            const std::vector<std::string>& hosts);

}  // namespace torsvit::cli
