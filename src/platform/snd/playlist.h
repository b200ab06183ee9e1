// Radio playlists: .pls ("[playlist]" with FileN= lines) and .m3u/.m3u8 (one
// URL a line, '#' lines are comments). Stations publish them in place of the
// stream URL; we take the stream URLs out of them in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace snd {

enum class PlaylistKind { None, Pls, M3u };

// The most of a playlist we read, and how many of its entries we try.
constexpr size_t max_playlist_bytes = 64 * 1024;
constexpr size_t max_playlist_entries = 8;
// Playlists naming playlists: how deep we follow.
constexpr int max_playlist_depth = 3;

// By the response's content type (parameters allowed) or else by the
// extension of the URL's path.
PlaylistKind playlist_kind(std::string_view content_type, std::string_view url);
// By the first bytes of a body, for servers that send a generic type.
PlaylistKind sniff_playlist(std::string_view body);

// The stream URLs of a playlist in its order: absolute http/https URLs, with
// relative entries resolved against `base_url`. Other schemes (file:, ...)
// are dropped: a playlist from the network must not reach local files.
std::vector<std::string> parse_playlist(std::string_view text, PlaylistKind kind,
                                        std::string_view base_url);

// "http://..." or "https://..." (case-insensitive scheme).
bool is_http_url(std::string_view url);

} // namespace snd
