// The test station: one process serving looped MP3 audio with ICY metadata on
// one or more loopback ports (one channel each), as an Icecast server, a
// Shoutcast v1 server or a bare socket, optionally misbehaving on purpose.
// Each listener has a thread of its own; the process ends after its duration.
#pragma once

#include "icy_block.h"
#include "title_schedule.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace station {

enum class Mode { Icecast, Shoutcast, Bare };

enum class FaultKind {
    None,
    Stall,        // arg: seconds of silence after the burst, then normal again
    CloseAfter,   // arg: body bytes sent before the connection is closed
    Drip,         // arg: audio bytes per second (0: a 32nd of the bitrate)
    MetaShort,    // the first title block sends half of what its length byte announces
    MetaLong,     // the first title block sends 16 bytes more than announced
    Garbage,      // random bytes with no frame sync in place of audio
    Html,         // 200 with an HTML page
    RedirectLoop, // 302 back to the same path, for ever
    PlaylistSelf, // a playlist whose one entry is its own URL; arg text: pls or m3u
    PlaylistHuge, // a playlist of 10 000 entries on this station; arg text: pls or m3u
    HugeHeaders,  // 1 MB of header lines before the usual ones, then audio
    Status,       // arg: an HTTP status code answered with a short text body
    // The cuts: every connection starts somewhere in the middle of a frame,
    // as an Icecast burst does, and is closed after `arg` body bytes...
    CutMidFrame,  // ...in the middle of a frame
    CutInMeta,    // ...halfway through the next metadata block (a full one)
    CutAfterMeta, // ...just after the next metadata block (a full one)
    ChannelFlip,  // text: a second MP3 file that gives every other frame, each from its
                  // own place in time (a mono encoding of the stereo audio's sound switches
                  // the channel mode frame by frame)
    LongHeader,   // one header line of 200 KB in an otherwise normal answer
    LongLocation, // 302 whose Location is 1 MB long
    MetaRaw,      // each title is sent as the whole metadata text, as given
    Id3,          // arg: bytes of an ID3v2 tag (cover art) before the audio
    Id3Footer,    // the same, the tag with a footer
};

struct Fault {
    FaultKind kind{FaultKind::None};
    long arg{0};
    std::string text;
};

// Parses "stall=5", "drip", "status=404"...; nullopt-like: kind None and
// `error` set when the name or argument is bad.
bool parse_fault(const std::string& option, Fault& fault, std::string& error);

struct Config {
    std::vector<uint16_t> ports;
    Mode mode{Mode::Icecast};
    int metaint{16000};
    std::vector<std::string> titles;
    // The metadata text's form: one for every channel or one per port.
    std::vector<MetaStyle> meta_styles;
    int title_interval_ms{0};
    int bitrate_kbps{128};
    size_t burst{65536};
    // Every connection of a channel joins one endless stream timed from the
    // station's start, its burst being the last `burst` bytes sent so far,
    // as a live Icecast's burst-on-connect (the first connection's as well:
    // the stream starts a burst's time before the station listens).
    bool live{false};
    std::string name{"Test station {port}"};
    Fault fault;
};

class Station {
public:
    // `audio` holds the frame-aligned loops, one for every channel or one for
    // all; `log` may be a log with no file.
    Station(Config config, std::vector<std::vector<uint8_t>> audio, TitleLog& log);
    ~Station();
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Binds every port; false with `error` when one cannot be bound.
    bool bind(std::string& error);
    // Ports actually bound, in the order given.
    std::vector<uint16_t> bound_ports() const;
    // Starts one accept thread per port; listeners are served until exit.
    void start();

private:
    struct Channel;
    struct Request;

    void accept_loop(size_t channel);
    void serve(size_t channel, int fd);
    bool answer_fault(int fd, const Request& request);
    std::string response_head(uint16_t port, bool metadata) const;
    void stream(size_t channel, int fd, bool metadata);

    Config m_config;
    std::vector<std::vector<uint8_t>> m_audio;
    TitleLog& m_log;
    TitleSchedule m_schedule;
    std::vector<std::unique_ptr<Channel>> m_channels;
    std::atomic<int> m_listeners{0};
    std::atomic<int> m_connections{0};
    std::chrono::steady_clock::time_point m_on_air{std::chrono::steady_clock::now()};
};

} // namespace station
