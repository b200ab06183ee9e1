// test-station: a local radio station for tests and the demo. Serves a looped
// MP3 file with ICY metadata on 127.0.0.1, prints "listening PORT" for each
// port once it accepts listeners, and exits after --duration seconds.
#include "mp3_loop.h"
#include "station.h"
#include "title_schedule.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Printed to stdout by --help, and to stderr after every error by fail.
const char* usage =
    "usage: test-station --port N [--port N]... --audio FILE.mp3 [--audio FILE.mp3]...\n"
    "       [--mode icecast|shoutcast|bare] [--meta-style shoutcast|icecast]...\n"
    "       [--metaint N] [--title TEXT]...\n"
    "       [--titles-file FILE] [--title-interval-ms MS] [--bitrate KBPS]\n"
    "       [--burst BYTES] [--live] [--name TEXT] [--duration S] [--fault NAME[=ARG]]\n"
    "       [--log FILE]\n"
    "One --audio serves every channel, or give one per --port, in order;\n"
    "likewise --meta-style: the metadata text as Shoutcast sends it (with\n"
    "StreamUrl='', the default) or as Icecast 2 does (StreamTitle alone).\n"
    "Titles and the name may hold {port} (the channel's port) and {n} (the\n"
    "title's slot number). Faults: stall=S close-after=BYTES drip[=BYTES_PER_S] meta-short\n"
    "meta-long garbage html redirect-loop playlist-self[=pls|m3u]\n"
    "playlist-huge[=pls|m3u] huge-headers status=CODE cut-mid-frame=BYTES\n"
    "cut-in-meta=BYTES cut-after-meta=BYTES channel-flip=FILE.mp3\n"
    "long-header long-location\n"
    "meta-raw (each --title is the whole metadata text) id3=BYTES id3-footer=BYTES\n"
    "--live: every connection joins one stream timed from the station's start,\n"
    "its burst being the last --burst bytes of it, as a live Icecast's.\n";

// Every usage error prints the message and the usage, then exits with status 2.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "test-station: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

// Accepts only unsigned decimal digits, at most 9 of them, so std::stol cannot overflow. The range
// is then checked inclusively.
long number(const std::string& option, const std::string& text, long low, long high) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        fail(option + " needs a number, got '" + text + "'");
    long value = std::stol(text);
    if (value < low || value > high)
        fail(option + " must be " + std::to_string(low) + ".." + std::to_string(high));
    return value;
}

// Appends to titles in command-line order, after any --title given before it. A trailing CR from
// CRLF files is dropped and empty lines are skipped.
void read_titles(const std::string& path, std::vector<std::string>& titles) {
    std::ifstream in(path);
    if (!in)
        fail("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            titles.push_back(line);
    }
}

} // namespace

int main(int argc, char** argv) {
    station::Config config;
    std::vector<std::string> audio_paths;
    std::string log_path;
    long duration_s = 600;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--help" || opt == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        // --live takes no value, so it is handled before the next argument is taken as a value.
        if (opt == "--live") {
            config.live = true;
            continue;
        }
        if (i + 1 >= argc)
            fail("missing value after " + opt);
        std::string val = argv[++i];
        // The cast is exact because the range is checked first. The ports printed later come from
        // bound_ports, not from this list.
        if (opt == "--port")
            config.ports.push_back(static_cast<uint16_t>(number(opt, val, 0, 65535)));
        else if (opt == "--audio")
            audio_paths.push_back(val);
        else if (opt == "--mode") {
            if (val == "icecast")
                config.mode = station::Mode::Icecast;
            else if (val == "shoutcast")
                config.mode = station::Mode::Shoutcast;
            else if (val == "bare")
                config.mode = station::Mode::Bare;
            else
                fail("unknown mode '" + val + "'");
        } else if (opt == "--meta-style") {
            // Each --meta-style appends one style; their count is checked against the ports
            // further down.
            if (val == "shoutcast")
                config.meta_styles.push_back(station::MetaStyle::Shoutcast);
            else if (val == "icecast")
                config.meta_styles.push_back(station::MetaStyle::Icecast);
            else
                fail("unknown metadata style '" + val + "'");
        } else if (opt == "--metaint")
            config.metaint = static_cast<int>(number(opt, val, 0, 1000000));
        else if (opt == "--title")
            config.titles.push_back(val);
        else if (opt == "--titles-file")
            read_titles(val, config.titles);
        else if (opt == "--title-interval-ms")
            config.title_interval_ms = static_cast<int>(number(opt, val, 0, 100000000));
        else if (opt == "--bitrate")
            config.bitrate_kbps = static_cast<int>(number(opt, val, 1, 100000));
        else if (opt == "--burst")
            config.burst = static_cast<size_t>(number(opt, val, 0, 100000000));
        else if (opt == "--name")
            config.name = val;
        else if (opt == "--duration")
            duration_s = number(opt, val, 1, 86400 * 7);
        else if (opt == "--fault") {
            std::string error;
            // On failure parse_fault fills error, which is then printed along with the usage.
            if (!station::parse_fault(val, config.fault, error))
                fail(error);
        } else if (opt == "--log")
            log_path = val;
        else
            fail("unknown option " + opt);
    }
    // These checks run after all options are read, since --port, --audio and --meta-style may come
    // in any order.
    if (config.ports.empty())
        fail("at least one --port is needed");
    if (audio_paths.empty())
        fail("--audio is needed");
    // One audio file may serve every channel; otherwise there must be exactly one per port. For
    // example, three ports with two files fail here.
    if (audio_paths.size() != 1 && audio_paths.size() != config.ports.size())
        fail("give one --audio for all channels or one per --port");
    // Zero or one style passes this check; more than one must match the port count.
    if (config.meta_styles.size() > 1 && config.meta_styles.size() != config.ports.size())
        fail("give one --meta-style for all channels or one per --port");

    std::string error;
    std::vector<std::vector<uint8_t>> audio;
    for (const std::string& path : audio_paths) {
        // An empty frame list means the load failed, and error holds the reason.
        audio.push_back(station::load_mp3_frames(path, error));
        if (audio.back().empty())
            fail(error);
    }
    // The log is opened before the station starts, and an unwritable path stops the program here.
    station::TitleLog log(log_path);
    if (!log.ok())
        fail("cannot write " + log_path);

    // Without this, a write to a listener that has hung up would end the whole process.
    std::signal(SIGPIPE, SIG_IGN);
    // The loaded audio is moved into the station, one frame list per --audio in the order given.
    station::Station station(config, std::move(audio), log);
    // bind comes before start, and the listening lines come after both, so a reader of stdout may
    // connect as soon as it sees a port.
    if (!station.bind(error))
        fail(error);
    station.start();
    for (uint16_t port : station.bound_ports())
        std::printf("listening %u\n", unsigned(port));
    std::fflush(stdout);

    // The main thread only waits out the duration.
    std::this_thread::sleep_for(std::chrono::seconds(duration_s));
    // Listener threads may sit in blocking calls: leave without unwinding them.
    std::fflush(nullptr);
    // _exit skips static destructors and atexit handlers, which is why all streams are flushed
    // just before it.
    _exit(0);
}
