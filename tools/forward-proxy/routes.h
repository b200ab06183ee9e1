// The proxy's routing table: which local server answers a request for a
// given absolute URL.
#pragma once

#include "net.h"

#include <optional>
#include <string>
#include <vector>

namespace proxy {

// "http://HOST:PORT/PATH=http://127.0.0.1:PORT2/PATH2". A PATH ending in "/"
// matches every path below it, the rest being appended to PATH2; any other
// PATH matches only itself. A query string is carried over to the target.
struct Route {
    tools::HttpUrl from;
    tools::HttpUrl to;
};

// Parses one rule; targets must be on the loopback interface. On failure
// returns nullopt and sets `error`.
std::optional<Route> parse_route(const std::string& rule, std::string& error);

// The target of `url` under `routes` (the first rule that matches), or
// nullopt when none does.
std::optional<tools::HttpUrl> route(const std::vector<Route>& routes, const tools::HttpUrl& url);

} // namespace proxy
