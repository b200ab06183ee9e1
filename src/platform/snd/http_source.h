// One HTTP(S) download at a time through libcurl's multi interface, driven by
// the stream's network thread. Waiting happens in curl_multi_poll, which
// another thread can cut short with wakeup(), so a stop or free acts at once
// whatever the network does.
//
// Thread use: wakeup() from any thread; everything else from the owning
// (network) thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <curl/curl.h>
#include <string>
#include <string_view>
#include <vector>

namespace snd {

// The parts of the final response's head we act on.
struct HttpResponse {
    long status{0}; // 0: a header-less (HTTP/0.9 style) answer
    std::string content_type;
    std::string metaint;        // raw icy-metaint value
    int64_t content_length{-1}; // -1: not announced (a live stream)
    size_t header_bytes{0};
};

class HttpSource {
public:
    class Listener {
    public:
        // Every header line, status lines included, without its line end.
        virtual void on_header_line(std::string_view line) = 0;
        // Body bytes (de-chunked); false aborts the transfer.
        virtual bool on_body(const char* data, size_t size) = 0;

    protected:
        ~Listener() = default;
    };

    enum class State { Idle, Running, Done, Failed };

    // Response heads larger than this abort the transfer.
    static constexpr size_t max_header_bytes = 64 * 1024;

    // Reads the certificate authority variables of the environment (see
    // start), so construct on the thread that opens the stream.
    HttpSource();
    ~HttpSource();
    HttpSource(const HttpSource&) = delete;
    HttpSource& operator=(const HttpSource&) = delete;

    bool ok() const { return m_multi != nullptr; }

    // Starts a GET of `url`, dropping any transfer in progress. An https
    // server must show a certificate that verifies against the system's
    // authorities or against any the environment names: the bundles in
    // CURL_CA_BUNDLE and SSL_CERT_FILE, the folder in SSL_CERT_DIR.
    bool start(const std::string& url, long connect_timeout_ms, Listener& listener);
    // Drops the transfer in progress, if any.
    void stop();
    // Waits up to `timeout_ms` for network activity or a wakeup, then moves
    // whatever data is ready through the listener.
    void poll(int timeout_ms);
    // Cuts a poll() short. Any thread.
    void wakeup();

    // Stops or resumes reading from the connection (flow control).
    void set_paused(bool paused);
    bool paused() const { return m_paused; }
    // True when the server closed a connection we are not reading from.
    bool peer_closed() const;

    State state() const { return m_state; }
    CURLcode result() const { return m_result; }
    // True when the answer's head was too large to take: over our cap, or a
    // single line (a huge Location, say) over libcurl's own line limit, which
    // libcurl reports as out of memory before any body arrived.
    bool head_too_large() const;
    const HttpResponse& response() const { return m_response; }
    // The URL the last request went to, after redirects.
    std::string effective_url() const;

private:
    static size_t header_callback(char* data, size_t size, size_t count, void* self);
    static size_t write_callback(char* data, size_t size, size_t count, void* self);
    static CURLcode ssl_context_callback(CURL* easy, void* context, void* self);
    static int sockopt_callback(void* self, curl_socket_t fd, curlsocktype purpose);
    static int closesocket_callback(void* self, curl_socket_t fd);
    void header_line(std::string_view line);

    CURLM* m_multi{nullptr};
    CURL* m_easy{nullptr};
    curl_slist* m_request_headers{nullptr};
    curl_slist* m_aliases{nullptr};
    std::vector<std::string> m_ca_files; // none: the system's
    std::string m_ca_dir;
    Listener* m_listener{nullptr};
    State m_state{State::Idle};
    CURLcode m_result{CURLE_OK};
    HttpResponse m_response;
    bool m_new_response{true};
    bool m_header_overflow{false};
    bool m_body_started{false};
    bool m_paused{false};
    curl_socket_t m_socket{CURL_SOCKET_BAD};
};

} // namespace snd
