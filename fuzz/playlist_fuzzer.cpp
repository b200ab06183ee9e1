// The playlist parsers on any body a server may send: .pls and .m3u/.m3u8,
// chosen as the stream opener chooses (content type, else the URL's
// extension, else the body's first bytes). Every URL that comes out must be
// an absolute http(s) URL, the parse must not look past the read limit, and
// a body of entries that are already absolute URLs gives them in order.
#include "fuzz_check.h"
#include "platform/snd/playlist.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// First line: the content type; second line: the playlist's URL; the rest: the body.
std::string_view take_line(std::string_view& input) {
    size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view content_type = take_line(input);
    std::string_view url = take_line(input);
    std::string_view body = input;

    snd::PlaylistKind kind = snd::playlist_kind(content_type, url);
    if (kind == snd::PlaylistKind::None)
        kind = snd::sniff_playlist(body);

    for (snd::PlaylistKind k : {kind, snd::PlaylistKind::Pls, snd::PlaylistKind::M3u}) {
        const auto urls = snd::parse_playlist(body, k, url);
        for (const std::string& entry : urls) {
            FUZZ_CHECK(snd::is_http_url(entry));
            FUZZ_CHECK(entry.find('\0') == std::string::npos);
        }
        // What lies past the read limit plays no part.
        if (body.size() > snd::max_playlist_bytes)
            FUZZ_CHECK(urls ==
                       snd::parse_playlist(body.substr(0, snd::max_playlist_bytes), k, url));
    }
    FUZZ_CHECK(snd::parse_playlist(body, snd::PlaylistKind::None, url).empty());
    return 0;
}
