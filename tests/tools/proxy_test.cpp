// Tests of the forward proxy: its routing table, and the running proxy in
// front of a test station, as the player reaches it through http_proxy.
#include "routes.h"
#include "tool_process.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tools_test::fetch;
using tools_test::header_value;
using tools_test::ToolProcess;

TEST(ProxyRoutes, RulesMatchHostPortAndPath) {
    std::vector<proxy::Route> routes;
    // The second rule differs only in the case of the host and in the port. The third rule has the
    // path "/", which acts as a prefix.
    for (const char* rule : {"http://radio.example:8051/128=http://127.0.0.1:9001/ch1",
                             "http://Radio.Example:8052/128=http://127.0.0.1:9002/ch2",
                             "http://radio.example:8053/=http://127.0.0.1:9003/base"}) {
        std::string error;
        auto r = proxy::parse_route(rule, error);
        ASSERT_TRUE(r) << error;
        routes.push_back(*r);
    }
    struct Case {
        std::string url;
        uint16_t port; // 0: no route
        std::string path;
    };
    // Host names match without regard to case. The port must match, and a URL with no port does
    // not match the 8051 rule. A "/128" rule matches that exact path, keeps the query (/ch1?x=1),
    // and refuses /1280 and "/". The "/" rule appends the rest of the path to its target, so
    // /huge/1.pls becomes /base/huge/1.pls.
    const Case cases[] = {
        {"http://radio.example:8051/128", 9001, "/ch1"},
        {"http://RADIO.example:8052/128", 9002, "/ch2"},
        {"http://radio.example:8051/128?x=1", 9001, "/ch1?x=1"},
        {"http://radio.example:8051/1280", 0, ""},
        {"http://radio.example:8051/", 0, ""},
        {"http://radio.example:8054/128", 0, ""},
        {"http://radio.example/128", 0, ""},
        {"http://other.example:8051/128", 0, ""},
        {"http://radio.example:8053/", 9003, "/base"},
        {"http://radio.example:8053/huge/1.pls", 9003, "/base/huge/1.pls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Every case URL is expected to parse; the result is dereferenced without a check.
        auto target = proxy::route(routes, *tools::parse_http_url(c.url));
        ASSERT_EQ(target.has_value(), c.port != 0);
        if (target) {
            EXPECT_EQ(target->port, c.port);
            EXPECT_EQ(target->path, c.path);
        }
    }
}

TEST(ProxyRoutes, BadRulesAreRefused) {
    for (const char* rule :
         {"", "http://a:1/x", "http://a:1/x=", "=http://127.0.0.1:1/",
          "http://a:1/x=https://127.0.0.1:1/", "http://a:1/x=http://10.0.0.1:1/",
          "http://a:1/x=http://example.com:80/", "ftp://a/x=http://127.0.0.1:1/"}) {
        SCOPED_TRACE(rule);
        std::string error;
        EXPECT_FALSE(proxy::parse_route(rule, error));
        EXPECT_FALSE(error.empty());
    }
}

class ProxyInFrontOfStation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_station.ready());
        // The second route points to port 1 on loopback, which gives the "nobody there" case
        // below.
        m_proxy = std::make_unique<ToolProcess>(
            FORWARD_PROXY_BIN,
            std::vector<std::string>{"--port", "0", "--duration", "120", "--route",
                                     "http://radio.velmora.fm:8051/128=http://127.0.0.1:" +
                                         std::to_string(m_station.port()) + "/128",
                                     "--route",
                                     "http://radio.velmora.fm:8059/128=http://127.0.0.1:1/"});
        ASSERT_TRUE(m_proxy->ready());
    }

    // As a member, the station is started before SetUp runs, so SetUp can put its port, chosen
    // from "--port 0", into the proxy's route.
    ToolProcess m_station{TEST_STATION_BIN,
                          {"--port", "0", "--audio", tools_test::test_mp3(), "--metaint", "1000",
                           "--title", "Через прокси", "--duration", "120"}};
    std::unique_ptr<ToolProcess> m_proxy;
};

TEST_F(ProxyInFrontOfStation, ForwardsAbsoluteUriRequestsWithTheirIcyHeader) {
    // The request uses an absolute URI, as a client sends it to a proxy, together with the
    // Icy-MetaData header the station responds to.
    tools_test::Reply r = fetch(m_proxy->port(),
                                "GET http://radio.velmora.fm:8051/128 HTTP/1.1\r\n"
                                "Host: radio.velmora.fm:8051\r\nIcy-MetaData: 1\r\n"
                                "Proxy-Connection: Keep-Alive\r\n\r\n",
                                40000);
    // The reply is HTTP/1.0 even though the request asked for 1.1.
    ASSERT_TRUE(r.head.starts_with("HTTP/1.0 200 OK\r\n")) << r.head;
    // The station announces metadata only when it saw the client's header.
    ASSERT_EQ(header_value(r.head, "icy-metaint"), "1000");
    // The body is split at a metaint of 1000. The first metadata block must carry the station's
    // configured title.
    tools_test::IcyParts parts = tools_test::split_icy(r.body, 1000);
    ASSERT_TRUE(parts.ok);
    ASSERT_FALSE(parts.blocks.empty());
    EXPECT_EQ(parts.blocks[0], "StreamTitle='Через прокси';StreamUrl='';");
    // Past the burst the stream keeps flowing through the relay.
    EXPECT_GE(r.body.size(), 40000u);
}

TEST_F(ProxyInFrontOfStation, AnswersWhatItCannotRouteWithAnError) {
    struct Case {
        std::string request;
        std::string status;
    };
    // A URL with no rule and a route whose target does not answer both give 502. A path-only
    // request and garbage give 400. CONNECT gives 501.
    const Case cases[] = {
        {"GET http://radio.velmora.fm:8052/128 HTTP/1.1\r\n\r\n", "HTTP/1.1 502 "}, // no rule
        {"GET http://radio.velmora.fm:8059/128 HTTP/1.1\r\n\r\n", "HTTP/1.1 502 "}, // nobody there
        {"GET /128 HTTP/1.1\r\nHost: radio.velmora.fm:8051\r\n\r\n", "HTTP/1.1 400 "},
        {"CONNECT radio.velmora.fm:443 HTTP/1.1\r\n\r\n", "HTTP/1.1 501 "},
        {"garbage\r\n\r\n", "HTTP/1.1 400 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        // Only the status line is checked here.
        tools_test::Reply r = fetch(m_proxy->port(), c.request, 1);
        EXPECT_TRUE(r.head.starts_with(c.status)) << r.head;
    }
    // Still serving afterwards.
    tools_test::Reply r =
        fetch(m_proxy->port(), "GET http://radio.velmora.fm:8051/128 HTTP/1.0\r\n\r\n", 1000);
    EXPECT_TRUE(r.head.starts_with("HTTP/1.0 200 OK\r\n")) << r.head;
}

TEST(ForwardProxy, RefusesBadOptions) {
    // Refused options include a target on a private address, a rule with no '=', a port that is
    // not a number, a duration of 0, an unknown option, and --route with no value after it.
    const std::vector<std::vector<std::string>> cases = {
        {"--route", "http://a:1/x=http://192.168.1.1:80/"},
        {"--route", "nonsense"},
        {"--port", "x"},
        {"--duration", "0"},
        {"--bogus", "1"},
        {"--route"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        ToolProcess proxy(FORWARD_PROXY_BIN, args);
        EXPECT_FALSE(proxy.ready());
        // Each refused option set must not become ready and must exit with status 2 within 30 s.
        EXPECT_EQ(proxy.wait_exit(30s), 2);
    }
}
