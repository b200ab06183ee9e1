// Serving listeners: request parsing, the answers of each mode and fault, and
// the paced audio loop with interleaved metadata.
#include "station.h"

#include "icy_block.h"
#include "mp3_loop.h"
#include "net.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <sys/socket.h>
#include <thread>

namespace station {

namespace {

using Clock = std::chrono::steady_clock;

// More listeners than this are turned away, so a runaway client cannot
// exhaust threads.
constexpr int max_listeners = 256;
// A request head larger than this is refused.
constexpr size_t max_request_head = 64 * 1024;
// A listener that neither sends its request nor reads for this long is
// dropped, as real servers drop clients that fall too far behind.
constexpr int io_timeout_s = 30;
constexpr int huge_playlist_entries = 10000;
// An ID3 tag holds its header, a picture frame's head and some picture.
constexpr long min_id3_tag = 64;
constexpr long max_id3_tag = 16 * 1024 * 1024;

bool parse_long(const std::string& text, long& out) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stol(text);
    return true;
}

std::string reason_phrase(long code) {
    switch (code) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

std::string simple_response(long code, const std::string& type, const std::string& body,
                            const std::string& extra_headers = {}) {
    return "HTTP/1.0 " + std::to_string(code) + " " + reason_phrase(code) +
           "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n" + extra_headers + "Connection: close\r\n\r\n" + body;
}

// Random bytes that hold no 0xFF, so no MPEG frame sync can appear in them.
std::vector<uint8_t> garbage_bytes() {
    std::mt19937 rng(12345);
    std::vector<uint8_t> out(64 * 1024);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng() % 255);
    return out;
}

std::string replace_port(std::string text, uint16_t port) {
    const std::string key = "{port}";
    for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos))
        text.replace(pos, key.size(), std::to_string(port));
    return text;
}

// Frames of `a` and `b` in turn, each from its own place in time, after two
// of `a` (a decoder takes a stream once two frames agree): a's first and
// second, b's third, a's fourth... until either ends. Made from the same
// sound, the result is that sound with every other frame from `b`.
std::vector<uint8_t> alternate_frames(const std::vector<uint8_t>& a,
                                      const std::vector<uint8_t>& b) {
    std::vector<uint8_t> out;
    size_t i = 0, j = 0;
    for (size_t n = 0;; ++n) {
        size_t la = i + 4 <= a.size() ? mpeg_frame_length(&a[i]) : 0;
        size_t lb = j + 4 <= b.size() ? mpeg_frame_length(&b[j]) : 0;
        if (la == 0 || lb == 0 || i + la > a.size() || j + lb > b.size())
            break;
        if (n < 2 || n % 2 == 1)
            out.insert(out.end(), a.begin() + long(i), a.begin() + long(i + la));
        else
            out.insert(out.end(), b.begin() + long(j), b.begin() + long(j + lb));
        i += la;
        j += lb;
    }
    return out.empty() ? a : out;
}

void pause_for(Clock::duration d) {
    std::this_thread::sleep_for(d);
}

void put_syncsafe(std::string& out, size_t value) {
    for (int shift = 21; shift >= 0; shift -= 7)
        out += static_cast<char>((value >> shift) & 0x7F);
}

// An ID3v2.4 tag of exactly `total` bytes holding one picture frame, as a
// file with cover art starts. The picture is random bytes, full of false
// frame syncs, so a player that feeds the tag to its decoder hears noise.
std::vector<uint8_t> id3_tag(size_t total, bool footer) {
    const size_t body = total - 10 - (footer ? 10 : 0);
    std::string tag = "ID3";
    tag += '\x04';
    tag += '\x00';
    tag += static_cast<char>(footer ? 0x10 : 0x00);
    put_syncsafe(tag, body);
    std::string frame_head = std::string("\0image/jpeg\0", 12) + '\x03' + '\0';
    size_t data = body - 10 - frame_head.size();
    tag += "APIC";
    put_syncsafe(tag, frame_head.size() + data);
    tag += std::string(2, '\0');
    tag += frame_head;
    std::mt19937 rng(777);
    for (size_t i = 0; i < data; ++i)
        tag += static_cast<char>(i % 417 == 0 ? 0xFF : rng() % 256);
    if (footer) {
        std::string foot = tag.substr(0, 10);
        foot.replace(0, 3, "3DI");
        tag += foot;
    }
    return {tag.begin(), tag.end()};
}

} // namespace

bool parse_fault(const std::string& option, Fault& fault, std::string& error) {
    size_t eq = option.find('=');
    std::string name = option.substr(0, eq);
    std::string arg = eq == std::string::npos ? std::string() : option.substr(eq + 1);
    bool has_arg = eq != std::string::npos;
    struct Entry {
        const char* name;
        FaultKind kind;
        enum { NoArg, NeedNumber, OptNumber, OptText, NeedText } arg;
    };
    static const Entry table[] = {
        {"stall", FaultKind::Stall, Entry::NeedNumber},
        {"close-after", FaultKind::CloseAfter, Entry::NeedNumber},
        {"drip", FaultKind::Drip, Entry::OptNumber},
        {"meta-short", FaultKind::MetaShort, Entry::NoArg},
        {"meta-long", FaultKind::MetaLong, Entry::NoArg},
        {"garbage", FaultKind::Garbage, Entry::NoArg},
        {"html", FaultKind::Html, Entry::NoArg},
        {"redirect-loop", FaultKind::RedirectLoop, Entry::NoArg},
        {"playlist-self", FaultKind::PlaylistSelf, Entry::OptText},
        {"playlist-huge", FaultKind::PlaylistHuge, Entry::OptText},
        {"huge-headers", FaultKind::HugeHeaders, Entry::NoArg},
        {"status", FaultKind::Status, Entry::NeedNumber},
        {"cut-mid-frame", FaultKind::CutMidFrame, Entry::NeedNumber},
        {"cut-in-meta", FaultKind::CutInMeta, Entry::NeedNumber},
        {"cut-after-meta", FaultKind::CutAfterMeta, Entry::NeedNumber},
        {"channel-flip", FaultKind::ChannelFlip, Entry::NeedText},
        {"long-header", FaultKind::LongHeader, Entry::NoArg},
        {"long-location", FaultKind::LongLocation, Entry::NoArg},
        {"meta-raw", FaultKind::MetaRaw, Entry::NoArg},
        {"id3", FaultKind::Id3, Entry::NeedNumber},
        {"id3-footer", FaultKind::Id3Footer, Entry::NeedNumber},
    };
    for (const Entry& e : table) {
        if (name != e.name)
            continue;
        fault = Fault{e.kind, 0, {}};
        switch (e.arg) {
        case Entry::NoArg:
            if (has_arg) {
                error = "fault " + name + " takes no argument";
                return false;
            }
            return true;
        case Entry::NeedNumber:
        case Entry::OptNumber:
            if (!has_arg && e.arg == Entry::OptNumber)
                return true;
            if (!parse_long(arg, fault.arg)) {
                error = "fault " + name + " needs a number: " + option;
                return false;
            }
            if (e.kind == FaultKind::Status && (fault.arg < 100 || fault.arg > 599)) {
                error = "status must be 100..599: " + option;
                return false;
            }
            if ((e.kind == FaultKind::Id3 || e.kind == FaultKind::Id3Footer) &&
                (fault.arg < min_id3_tag || fault.arg > max_id3_tag)) {
                error = "an ID3 tag must be " + std::to_string(min_id3_tag) + ".." +
                        std::to_string(max_id3_tag) + " bytes: " + option;
                return false;
            }
            return true;
        case Entry::NeedText:
            if (arg.empty()) {
                error = "fault " + name + " needs a value: " + option;
                return false;
            }
            fault.text = arg;
            return true;
        case Entry::OptText:
            fault.text = has_arg ? arg : "pls";
            if (fault.text != "pls" && fault.text != "m3u") {
                error = "playlist kind must be pls or m3u: " + option;
                return false;
            }
            return true;
        }
    }
    error = "unknown fault: " + option;
    return false;
}

struct Station::Channel {
    uint16_t port{0};
    tools::Fd listener;
};

struct Station::Request {
    uint16_t port{0};
    std::string path;
    std::string self_url; // this request's own URL, for playlists naming themselves
};

Station::Station(Config config, std::vector<std::vector<uint8_t>> audio, TitleLog& log)
    : m_config(std::move(config)), m_audio(std::move(audio)), m_log(log),
      m_schedule(m_config.titles, m_config.title_interval_ms) {
    if (m_config.fault.kind == FaultKind::Garbage)
        m_audio = {garbage_bytes()};
    if (m_config.fault.kind == FaultKind::ChannelFlip) {
        std::string error;
        std::vector<uint8_t> other = load_mp3_frames(m_config.fault.text, error);
        if (!other.empty())
            for (auto& loop : m_audio)
                loop = alternate_frames(loop, other);
    }
}

Station::~Station() = default;

bool Station::bind(std::string& error) {
    for (uint16_t port : m_config.ports) {
        auto channel = std::make_unique<Channel>();
        channel->listener = tools::listen_loopback(port, error);
        if (!channel->listener.valid())
            return false;
        channel->port = tools::local_port(channel->listener.get());
        m_channels.push_back(std::move(channel));
    }
    return true;
}

std::vector<uint16_t> Station::bound_ports() const {
    std::vector<uint16_t> ports;
    for (const auto& c : m_channels)
        ports.push_back(c->port);
    return ports;
}

void Station::start() {
    for (size_t i = 0; i < m_channels.size(); ++i)
        std::thread([this, i] { accept_loop(i); }).detach();
}

void Station::accept_loop(size_t channel) {
    int listen_fd = m_channels[channel]->listener.get();
    for (;;) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            pause_for(std::chrono::milliseconds(10));
            continue;
        }
        if (m_listeners.fetch_add(1) >= max_listeners) {
            m_listeners.fetch_sub(1);
            ::close(fd);
            continue;
        }
        std::thread([this, channel, fd] {
            serve(channel, fd);
            m_listeners.fetch_sub(1);
        }).detach();
    }
}

void Station::serve(size_t channel, int raw_fd) {
    tools::Fd fd(raw_fd);
    tools::set_io_timeouts(fd.get(), io_timeout_s);
    std::string head, rest;
    if (!tools::read_head(fd.get(), max_request_head, head, rest))
        return;
    auto req = tools::parse_request_head(head);
    if (!req) {
        tools::send_all(fd.get(), simple_response(400, "text/plain", "bad request\n"));
        return;
    }
    Request request;
    request.port = m_channels[channel]->port;
    request.path = tools::origin_path(req->target);
    if (tools::parse_http_url(req->target)) {
        request.self_url = req->target;
    } else {
        std::string host = req->header("Host");
        if (host.empty())
            host = "127.0.0.1:" + std::to_string(request.port);
        request.self_url = "http://" + host + request.path;
    }
    std::fprintf(stderr, "test-station: %u %s %s\n", unsigned(request.port), req->method.c_str(),
                 req->target.c_str());
    if (answer_fault(fd.get(), request))
        return;
    if (m_config.fault.kind == FaultKind::LongHeader) {
        std::string head = response_head(request.port, false);
        head.insert(head.find("\r\n") + 2, "X-Long: " + std::string(200 * 1024, 'x') + "\r\n");
        tools::send_all(fd.get(), head);
        stream(channel, fd.get(), false);
        return;
    }
    bool metadata =
        m_config.mode != Mode::Bare && m_config.metaint > 0 && req->header("Icy-MetaData") == "1";
    if (m_config.fault.kind == FaultKind::HugeHeaders) {
        // The status line first, then about 1 MB of filler lines.
        std::string status =
            m_config.mode == Mode::Shoutcast ? "ICY 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
        if (!tools::send_all(fd.get(), status))
            return;
        std::string filler(1000, 'x');
        size_t sent = status.size();
        for (int i = 0; sent < 1024 * 1024; ++i) {
            std::string line = "X-Filler-" + std::to_string(i) + ": " + filler + "\r\n";
            if (!tools::send_all(fd.get(), line))
                return;
            sent += line.size();
        }
        std::string rest_of_head = response_head(request.port, metadata);
        rest_of_head.erase(0, rest_of_head.find("\r\n") + 2);
        if (!tools::send_all(fd.get(), rest_of_head))
            return;
    } else if (!tools::send_all(fd.get(), response_head(request.port, metadata))) {
        return;
    }
    stream(channel, fd.get(), metadata);
}

// Answers the faults that replace the stream with a single reply; true when
// the request has been answered.
bool Station::answer_fault(int fd, const Request& request) {
    const Fault& fault = m_config.fault;
    switch (fault.kind) {
    case FaultKind::Html:
        tools::send_all(fd, simple_response(200, "text/html; charset=utf-8",
                                            "<!DOCTYPE html>\n<html><head><title>Not a stream"
                                            "</title></head><body><p>This is a web page, not "
                                            "audio.</p></body></html>\n"));
        return true;
    case FaultKind::RedirectLoop:
        // A relative target resolves against whatever URL the client asked
        // for, so the loop holds behind a proxy too.
        tools::send_all(fd, simple_response(302, "text/plain", "moved\n",
                                            "Location: " + request.path + "\r\n"));
        return true;
    case FaultKind::LongLocation:
        tools::send_all(
            fd, simple_response(302, "text/plain", "moved\n",
                                "Location: http://127.0.0.1:" + std::to_string(request.port) + "/" +
                                    std::string(1024 * 1024, 'a') + "\r\n"));
        return true;
    case FaultKind::Status:
        tools::send_all(fd,
                        simple_response(fault.arg, "text/plain", reason_phrase(fault.arg) + "\n"));
        return true;
    case FaultKind::PlaylistSelf:
    case FaultKind::PlaylistHuge: {
        std::vector<std::string> entries;
        if (fault.kind == FaultKind::PlaylistSelf) {
            entries.push_back(request.self_url);
        } else {
            // Every entry is on this station, whose every path is this same
            // playlist again: a playlist that never ends, wide and deep.
            std::string base =
                request.self_url.substr(0, request.self_url.size() - request.path.size());
            for (int i = 1; i <= huge_playlist_entries; ++i)
                entries.push_back(base + "/huge/" + std::to_string(i) + "." + fault.text);
        }
        std::string body;
        std::string type;
        if (fault.text == "m3u") {
            type = "audio/x-mpegurl";
            body = "#EXTM3U\n";
            for (const auto& e : entries)
                body += e + "\n";
        } else {
            type = "audio/x-scpls";
            body = "[playlist]\n";
            for (size_t i = 0; i < entries.size(); ++i)
                body += "File" + std::to_string(i + 1) + "=" + entries[i] + "\n";
            body += "NumberOfEntries=" + std::to_string(entries.size()) + "\nVersion=2\n";
        }
        tools::send_all(fd, simple_response(200, type, body));
        return true;
    }
    default:
        return false;
    }
}

std::string Station::response_head(uint16_t port, bool metadata) const {
    if (m_config.mode == Mode::Bare)
        return {};
    std::string name = replace_port(m_config.name, port);
    std::string br = std::to_string(m_config.bitrate_kbps);
    std::string meta = metadata ? "icy-metaint:" + std::to_string(m_config.metaint) + "\r\n" : "";
    if (m_config.mode == Mode::Shoutcast) {
        // Shoutcast v1 answers with its own status line, not HTTP's.
        return "ICY 200 OK\r\nicy-notice1:<BR>This stream requires Winamp<BR>\r\n"
               "icy-notice2:SHOUTcast Distributed Network Audio Server/Linux v1.9.8<BR>\r\n"
               "icy-name:" +
               name + "\r\nicy-genre:Test\r\nicy-url:http://127.0.0.1:" + std::to_string(port) +
               "/\r\ncontent-type:audio/mpeg\r\nicy-pub:0\r\n" + meta + "icy-br:" + br + "\r\n\r\n";
    }
    return "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: " + name +
           "\r\nicy-br: " + br + "\r\nicy-genre: Test\r\nicy-pub: 0\r\n" + meta +
           "Cache-Control: no-cache, no-store\r\nServer: test-station\r\n\r\n";
}

// Sends the looped audio: the burst at once, then paced at the bitrate, with
// a metadata block after every `metaint` audio bytes when asked for.
void Station::stream(size_t channel, int fd, bool metadata) {
    const Fault& fault = m_config.fault;
    const uint16_t port = m_channels[channel]->port;
    const std::vector<uint8_t>& loop = m_audio[channel % m_audio.size()];
    const size_t metaint = static_cast<size_t>(m_config.metaint);
    double rate = m_config.bitrate_kbps * 1000.0 / 8.0;
    if (fault.kind == FaultKind::Drip)
        rate = fault.arg > 0 ? double(fault.arg) : rate / 32.0;
    double allowance_base = double(m_config.burst); // audio bytes allowed at `start`
    auto start = Clock::now();
    bool stalled = false;
    bool faulty_block_sent = false;

    std::vector<uint8_t> lead; // sent once before the loop
    if (fault.kind == FaultKind::Id3 || fault.kind == FaultKind::Id3Footer)
        lead = id3_tag(static_cast<size_t>(fault.arg), fault.kind == FaultKind::Id3Footer);
    size_t lead_pos = 0;
    bool cut = fault.kind == FaultKind::CutMidFrame || fault.kind == FaultKind::CutInMeta ||
               fault.kind == FaultKind::CutAfterMeta;
    // Each connection of a cut starts at another place, hardly ever a frame's start.
    size_t audio_pos = cut ? (size_t(m_connections++) * 7919 + 211) % loop.size() : 0;
    if (m_config.live) {
        // Where the station's one stream has got to, and the burst before it:
        // the station went on air a burst's time before it started to
        // listen, so the first connection gets a whole burst too.
        size_t on_air =
            m_config.burst +
            static_cast<size_t>(rate * std::chrono::duration<double>(start - m_on_air).count());
        size_t from = on_air - std::min(on_air, m_config.burst);
        audio_pos = from % loop.size();
        allowance_base = double(on_air - from);
    }
    double audio_sent = 0; // audio bytes sent
    size_t body_sent = 0;  // every byte after the head
    size_t until_meta = metaint;
    bool any_title_sent = false;
    std::string last_title;
    std::string chunk;
    // The titles whose blocks the chunk carries, each with where its block
    // ends in the chunk: logged only once the chunk is sent up to there.
    struct ChunkTitle {
        size_t end;
        int64_t slot;
        std::string title;
    };
    std::vector<ChunkTitle> chunk_titles;
    auto send_chunk = [&] {
        if (!tools::send_all(fd, chunk))
            return false;
        for (const ChunkTitle& t : chunk_titles)
            if (t.end <= chunk.size())
                m_log.sent(channel, t.slot, t.title);
        body_sent += chunk.size();
        return true;
    };

    for (;;) {
        auto now = Clock::now();
        if (fault.kind == FaultKind::Stall && !stalled && audio_sent >= double(m_config.burst)) {
            stalled = true;
            pause_for(std::chrono::seconds(fault.arg));
            // Resume at the normal pace, without catching up.
            start = Clock::now();
            allowance_base = audio_sent;
            continue;
        }
        double elapsed = std::chrono::duration<double>(now - start).count();
        double allowed = allowance_base + rate * elapsed;
        if (audio_sent + 1 > allowed) {
            pause_for(std::chrono::milliseconds(20));
            continue;
        }
        size_t budget = static_cast<size_t>(std::min(allowed - audio_sent, 16384.0));
        if (fault.kind == FaultKind::Stall && !stalled) {
            // The stall starts exactly where the burst ends.
            budget = std::min(budget, static_cast<size_t>(double(m_config.burst) - audio_sent));
        }
        chunk.clear();
        chunk_titles.clear();
        while (budget > 0) {
            const bool in_lead = lead_pos < lead.size();
            size_t take =
                std::min(budget, in_lead ? lead.size() - lead_pos : loop.size() - audio_pos);
            if (metadata)
                take = std::min(take, until_meta);
            if (in_lead) {
                chunk.append(reinterpret_cast<const char*>(lead.data()) + lead_pos, take);
                lead_pos += take;
            } else {
                chunk.append(reinterpret_cast<const char*>(loop.data()) + audio_pos, take);
                audio_pos = (audio_pos + take) % loop.size();
            }
            budget -= take;
            audio_sent += double(take);
            if (!metadata)
                continue;
            until_meta -= take;
            if (until_meta > 0)
                continue;
            until_meta = metaint;
            int64_t slot = m_schedule.slot(Clock::now());
            std::string title = m_schedule.title(slot, port);
            bool cut_here =
                (fault.kind == FaultKind::CutInMeta || fault.kind == FaultKind::CutAfterMeta) &&
                body_sent + chunk.size() >= size_t(fault.arg);
            if (cut_here) {
                // A block with a text, so that there is an inside to cut.
                std::string block = icy_block(title.empty() ? "Cut" : title);
                if (fault.kind == FaultKind::CutInMeta)
                    block.resize(1 + (block.size() - 1) / 2);
                chunk += block;
                send_chunk();
                return;
            }
            if (any_title_sent && title == last_title) {
                chunk += icy_empty_block();
                continue;
            }
            const MetaStyle style = m_config.meta_styles.empty()
                                        ? MetaStyle::Shoutcast
                                        : m_config.meta_styles[channel % m_config.meta_styles.size()];
            std::string block =
                fault.kind == FaultKind::MetaRaw ? icy_raw_block(title) : icy_block(title, style);
            if (!faulty_block_sent && fault.kind == FaultKind::MetaShort) {
                block.resize(1 + (block.size() - 1) / 2);
                faulty_block_sent = true;
            } else if (!faulty_block_sent && fault.kind == FaultKind::MetaLong) {
                block += std::string(16, 'X');
                faulty_block_sent = true;
            }
            chunk += block;
            any_title_sent = true;
            last_title = title;
            chunk_titles.push_back({chunk.size(), slot, title});
        }
        if (fault.kind == FaultKind::CloseAfter || fault.kind == FaultKind::CutMidFrame) {
            // The limit first: a title whose block falls past it is never
            // sent, so it is not logged.
            size_t limit = static_cast<size_t>(fault.arg);
            if (body_sent + chunk.size() >= limit) {
                chunk.resize(limit - body_sent);
                send_chunk();
                return;
            }
        }
        if (!send_chunk())
            return;
    }
}

} // namespace station
