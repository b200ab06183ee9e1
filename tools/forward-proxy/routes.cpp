// Routing rules of the forward proxy.
#include "routes.h"

namespace proxy {

std::optional<Route> parse_route(const std::string& rule, std::string& error) {
    // The source URL holds no '=' of its own, so the first one splits the rule.
    size_t eq = rule.find('=');
    if (eq == std::string::npos) {
        error = "route needs FROM=TO: " + rule;
        return std::nullopt;
    }
    auto from = tools::parse_http_url(rule.substr(0, eq));
    auto to = tools::parse_http_url(rule.substr(eq + 1));
    if (!from || !to) {
        error = "route needs two http:// URLs: " + rule;
        return std::nullopt;
    }
    if (to->host != "127.0.0.1" && to->host != "localhost") {
        error = "route targets must be on 127.0.0.1: " + rule;
        return std::nullopt;
    }
    return Route{*from, *to};
}

// Splits any query off the request path, then tries the rules in order, looking only at those
// whose host and port match. An exact path match wins, as does a base ending in '/' that prefixes
// the path. For example, base /live/ with path /live/a.mp3?x and target path /s gives /s/a.mp3?x.
std::optional<tools::HttpUrl> route(const std::vector<Route>& routes, const tools::HttpUrl& url) {
    std::string path = url.path;
    std::string query;
    if (size_t q = path.find('?'); q != std::string::npos) {
        query = path.substr(q);
        path.resize(q);
    }
    for (const Route& r : routes) {
        if (r.from.host != url.host || r.from.port != url.port)
            continue;
        const std::string& base = r.from.path;
        tools::HttpUrl target = r.to;
        if (path == base) {
            target.path = r.to.path + query;
            return target;
        }
        if (!base.empty() && base.back() == '/' && path.compare(0, base.size(), base) == 0) {
            std::string to_base = r.to.path;
            // A slash is added so that the remainder, which starts after the base's own slash, is
            // not glued onto the target path.
            if (to_base.empty() || to_base.back() != '/')
                to_base += '/';
            target.path = to_base + path.substr(base.size()) + query;
            return target;
        }
    }
    return std::nullopt;
}

} // namespace proxy
