// libcurl setup for internet radio: Shoutcast v1 quirks, no whole-transfer
// timeout, bounded heads and redirects, proxies from the environment.
#include "platform/snd/http_source.h"

#include "platform/snd/identity.h"
#include "platform/snd/reconnect_policy.h"
#include "platform/snd/text_util.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace snd {
namespace {

std::once_flag curl_once;

// "HTTP/1.1 404 Not Found" or "ICY 200 OK": the status code, or -1.
long status_of(std::string_view line) {
    if (!(line.starts_with("HTTP/") || line.starts_with("ICY ")))
        return -1;
    size_t sp = line.find(' ');
    if (sp == std::string_view::npos)
        return -1;
    std::string_view rest = trim(line.substr(sp + 1));
    long code = 0;
    int digits = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            break;
        code = code * 10 + (c - '0');
        if (++digits > 3)
            return -1;
    }
    return digits == 3 ? code : -1;
}

} // namespace

HttpSource::HttpSource() {
    std::call_once(curl_once, [] {
        // libcurl sets OpenSSL up whole, with every error text: most of a
        // megabyte of tables that a player never reads (it shows no TLS
        // error texts). Declined here first, they stay declined: OpenSSL
        // keeps the first answer. All else, the system's OpenSSL
        // configuration included, is set up as before.
        OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                         nullptr);
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
    m_multi = curl_multi_init();
    m_request_headers = curl_slist_append(nullptr, "Icy-MetaData: 1");
    // Shoutcast v1 answers "ICY 200 OK", which libcurl refuses unless it is
    // declared an alias of "HTTP/1.0 200 OK".
    m_aliases = curl_slist_append(nullptr, "ICY 200 OK");
    auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    // Every authority the environment names is trusted, not only the first:
    // a desktop may name the system's bundle in CURL_CA_BUNDLE for every
    // program while a user adds a company's own in SSL_CERT_FILE.
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        std::string file = variable(name);
        if (!file.empty() && std::find(m_ca_files.begin(), m_ca_files.end(), file) ==
                                 m_ca_files.end())
            m_ca_files.push_back(file);
    }
    m_ca_dir = variable("SSL_CERT_DIR");
}

HttpSource::~HttpSource() {
    stop();
    if (m_multi)
        curl_multi_cleanup(m_multi);
    curl_slist_free_all(m_request_headers);
    curl_slist_free_all(m_aliases);
}

bool HttpSource::start(const std::string& url, long connect_timeout_ms, Listener& listener) {
    stop();
    if (!m_multi)
        return false;
    m_easy = curl_easy_init();
    if (!m_easy)
        return false;
    m_listener = &listener;
    m_response = {};
    m_new_response = true;
    m_header_overflow = false;
    m_body_started = false;
    m_paused = false;
    m_result = CURLE_OK;
    m_socket = CURL_SOCKET_BAD;

    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_request_headers);
    curl_easy_setopt(e, CURLOPT_HTTP200ALIASES, m_aliases);
    // Shoutcast servers may answer with no head at all.
    curl_easy_setopt(e, CURLOPT_HTTP09_ALLOWED, 1L);
    // Never play from a server whose certificate does not verify.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!m_ca_files.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, m_ca_files.front().c_str());
    if (m_ca_files.size() > 1) {
        // libcurl takes one bundle file; the others join each connection's
        // own store, which libcurl must then not swap for one it cached.
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &HttpSource::ssl_context_callback);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
        curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    if (!m_ca_dir.empty())
        curl_easy_setopt(e, CURLOPT_CAPATH, m_ca_dir.c_str());
    curl_easy_setopt(e, CURLOPT_USERAGENT, user_agent().c_str()); // libcurl copies it
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A live stream runs for hours: no CURLOPT_TIMEOUT. A dead connection is
    // found by the connect timeout, the low-speed limit and TCP keep-alive.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     connect_timeout_ms > 0 ? connect_timeout_ms : 1L);
    // A server that sends nothing (also before its head) for as long as the
    // stream waits for a silent station is dropped here too.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(network_silence_limit.count()));
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    // Every (re)connection is a fresh one; a stream connection is never reused.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpSource::header_callback);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpSource::write_callback);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &HttpSource::sockopt_callback);
    curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, this);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &HttpSource::closesocket_callback);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
    if (curl_multi_add_handle(m_multi, e) != CURLM_OK) {
        curl_easy_cleanup(e);
        m_easy = nullptr;
        return false;
    }
    m_state = State::Running;
    return true;
}

void HttpSource::stop() {
    if (m_easy) {
        curl_multi_remove_handle(m_multi, m_easy);
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
    }
    m_listener = nullptr;
    m_paused = false;
    if (m_state == State::Running)
        m_state = State::Idle;
}

void HttpSource::poll(int timeout_ms) {
    if (!m_multi)
        return;
    curl_multi_poll(m_multi, nullptr, 0, timeout_ms, nullptr);
    if (!m_easy || m_state != State::Running)
        return;
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy) {
            m_result = msg->data.result;
            m_state = m_result == CURLE_OK ? State::Done : State::Failed;
        }
    }
}

void HttpSource::wakeup() {
    if (m_multi)
        curl_multi_wakeup(m_multi);
}

void HttpSource::set_paused(bool paused) {
    if (!m_easy || m_state != State::Running || paused == m_paused)
        return;
    m_paused = paused;
    // Resuming may deliver held-back data through the callbacks at once.
    curl_easy_pause(m_easy, paused ? CURLPAUSE_RECV : CURLPAUSE_CONT);
}

bool HttpSource::peer_closed() const {
    if (m_socket == CURL_SOCKET_BAD)
        return m_state != State::Running;
    pollfd p{m_socket, POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool HttpSource::head_too_large() const {
    return m_header_overflow ||
           (m_state == State::Failed && m_result == CURLE_OUT_OF_MEMORY && !m_body_started);
}

std::string HttpSource::effective_url() const {
    char* url = nullptr;
    if (m_easy && curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
        return url;
    return {};
}

size_t HttpSource::header_callback(char* data, size_t size, size_t count, void* self) {
    auto* s = static_cast<HttpSource*>(self);
    size_t bytes = size * count;
    s->m_response.header_bytes += bytes;
    if (s->m_response.header_bytes > max_header_bytes) {
        s->m_header_overflow = true;
        return 0; // aborts the transfer
    }
    s->header_line(std::string_view(data, bytes));
    return bytes;
}

void HttpSource::header_line(std::string_view raw) {
    std::string_view line = trim(raw);
    if (line.empty()) {
        // End of one response's head; the next line, if any, starts another
        // (after a redirect or a 100 Continue).
        m_new_response = true;
        return;
    }
    if (m_new_response) {
        long code = status_of(line);
        size_t bytes = m_response.header_bytes;
        m_response = {};
        m_response.header_bytes = bytes;
        m_response.status = code < 0 ? 0 : code;
        m_new_response = false;
    } else {
        size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name = lower(trim(line.substr(0, colon)));
            std::string_view value = trim(line.substr(colon + 1));
            if (name == "content-type")
                m_response.content_type = lower(value);
            else if (name == "icy-metaint")
                m_response.metaint = std::string(value);
            else if (name == "content-length") {
                int64_t n = 0;
                bool ok = !value.empty() && value.size() < 19;
                for (char c : value)
                    ok = ok && c >= '0' && c <= '9' && ((n = n * 10 + (c - '0')), true);
                m_response.content_length = ok ? n : -1;
            }
        }
    }
    if (m_listener)
        m_listener->on_header_line(line);
}

size_t HttpSource::write_callback(char* data, size_t size, size_t count, void* self) {
    auto* s = static_cast<HttpSource*>(self);
    size_t bytes = size * count;
    s->m_body_started = true;
    if (!s->m_listener || !s->m_listener->on_body(data, bytes))
        return 0;
    return bytes;
}

CURLcode HttpSource::ssl_context_callback(CURL*, void* context, void* self) {
    auto* s = static_cast<HttpSource*>(self);
    auto* ssl = static_cast<SSL_CTX*>(context);
    // A file that cannot be read adds nothing, as libcurl's own bundle
    // option would: the certificate then has to verify without it.
    for (size_t i = 1; i < s->m_ca_files.size(); ++i)
        SSL_CTX_load_verify_locations(ssl, s->m_ca_files[i].c_str(), nullptr);
    return CURLE_OK;
}

int HttpSource::sockopt_callback(void* self, curl_socket_t fd, curlsocktype) {
    static_cast<HttpSource*>(self)->m_socket = fd;
    return CURL_SOCKOPT_OK;
}

int HttpSource::closesocket_callback(void* self, curl_socket_t fd) {
    auto* s = static_cast<HttpSource*>(self);
    if (s->m_socket == fd)
        s->m_socket = CURL_SOCKET_BAD;
    return ::close(fd);
}

} // namespace snd
