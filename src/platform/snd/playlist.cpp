// Playlist parsing: tolerant of BOMs, CR LF, blanks and case, strict about
// what an entry may point to.
#include "platform/snd/playlist.h"
#include "platform/snd/text_util.h"

#include <algorithm>
#include <cctype>
#include <curl/curl.h>
#include <map>

namespace snd {
namespace {

// Without this, a body starting with a UTF-8 byte order mark would not match "[playlist]" or
// "#extm3u".
std::string_view skip_bom(std::string_view s) {
    if (s.substr(0, 3) == "\xEF\xBB\xBF")
        s.remove_prefix(3);
    return s;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && lower(s.substr(0, prefix.size())) == prefix;
}

// Resolves `ref` against `base`; empty when the result is not http(s).
std::string resolve(std::string_view base, std::string_view ref) {
    std::string result;
    CURLU* u = curl_url();
    if (!u)
        return result;
    std::string b(base), r(ref);
    bool ok = true;
    if (!is_http_url(r))
        ok = !b.empty() && curl_url_set(u, CURLUPART_URL, b.c_str(), 0) == CURLUE_OK;
    if (ok && curl_url_set(u, CURLUPART_URL, r.c_str(), 0) == CURLUE_OK) {
        char* full = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
            if (is_http_url(full))
                result = full;
            // The string from curl_url_get belongs to libcurl and is released with curl_free.
            curl_free(full);
        }
    }
    curl_url_cleanup(u);
    return result;
}

template <typename F> void for_each_line(std::string_view text, F f) {
    while (!text.empty()) {
        // CR and LF each end a line, so a CR LF pair yields an extra empty line; both parsers
        // ignore empty lines.
        size_t end = text.find_first_of("\r\n");
        f(trim(text.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

} // namespace

bool is_http_url(std::string_view url) {
    return starts_with_nocase(url, "http://") || starts_with_nocase(url, "https://");
}

PlaylistKind playlist_kind(std::string_view content_type, std::string_view url) {
    // Parameters and case are dropped: "Audio/X-MpegURL; charset=utf-8" becomes "audio/x-mpegurl".
    std::string type = lower(trim(content_type.substr(0, content_type.find(';'))));
    if (type == "audio/x-scpls" || type == "audio/scpls" || type == "application/pls+xml" ||
        type == "application/pls")
        return PlaylistKind::Pls;
    if (type == "audio/x-mpegurl" || type == "audio/mpegurl" || type == "application/x-mpegurl" ||
        type == "application/vnd.apple.mpegurl" || type == "application/mpegurl")
        return PlaylistKind::M3u;
    // The path's extension, without query or fragment.
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    size_t scheme = path.find("://");
    if (scheme != std::string_view::npos) {
        size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash);
    }
    std::string p = lower(path);
    auto ends = [&](std::string_view ext) {
        return p.size() >= ext.size() && p.compare(p.size() - ext.size(), ext.size(), ext) == 0;
    };
    if (ends(".pls"))
        return PlaylistKind::Pls;
    if (ends(".m3u") || ends(".m3u8"))
        return PlaylistKind::M3u;
    return PlaylistKind::None;
}

PlaylistKind sniff_playlist(std::string_view body) {
    body = trim(skip_bom(body));
    if (starts_with_nocase(body, "[playlist]"))
        return PlaylistKind::Pls;
    if (starts_with_nocase(body, "#extm3u"))
        return PlaylistKind::M3u;
    return PlaylistKind::None;
}

std::vector<std::string> parse_playlist(std::string_view text, PlaylistKind kind,
                                        std::string_view base_url) {
    // The cap applies to the raw text, so a BOM counts towards it.
    text = skip_bom(text.substr(0, max_playlist_bytes));
    std::vector<std::string> urls;
    if (kind == PlaylistKind::Pls) {
        // FileN=URL, taken in the order of N; the first of equal N wins.
        std::map<long, std::string> files;
        // The map orders entries by their number, not by position or as text: File10 comes after
        // File2.
        for_each_line(text, [&](std::string_view line) {
            size_t eq = line.find('=');
            if (eq == std::string_view::npos || !starts_with_nocase(line, "file"))
                return;
            // The digits sit between "file" and '='; "filename=x" gives "name" and is skipped.
            std::string_view num = trim(line.substr(4, eq - 4));
            // At most six digits, so std::stol cannot overflow.
            if (num.empty() || num.size() > 6 ||
                !std::all_of(num.begin(), num.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return;
            std::string url = resolve(base_url, trim(line.substr(eq + 1)));
            // An entry that does not resolve is never stored, so a later line with the same number
            // can still take that slot.
            if (!url.empty())
                files.emplace(std::stol(std::string(num)), std::move(url));
        });
        for (auto& [n, url] : files)
            urls.push_back(std::move(url));
    } else if (kind == PlaylistKind::M3u) {
        for_each_line(text, [&](std::string_view line) {
            // Lines starting with '#', including "#EXTM3U" and "#EXTINF", are skipped.
            if (line.empty() || line.front() == '#')
                return;
            std::string url = resolve(base_url, line);
            if (!url.empty())
                urls.push_back(std::move(url));
        });
    }
    return urls;
}

} // namespace snd
