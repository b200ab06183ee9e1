/*
 * Tests parse_playlist, which turns PLS or M3U text into stream URLs, and the checks that decide
 * whether a response is a playlist. Entries are resolved against the playlist's own URL. Non-HTTP
 * schemes are dropped, and reading stops at max_playlist_bytes. playlist_kind decides from the
 * Content-Type and the URL's extension, and sniff_playlist decides from the first bytes of the
 * body.
 */
#include "platform/snd/playlist.h"

#include <gtest/gtest.h>

namespace {

using snd::PlaylistKind;
using List = std::vector<std::string>;

TEST(Playlist, ParsesEntriesInOrder) {
    // Entries are resolved against this URL: "stream.mp3" goes into its directory and "/abs/path"
    // goes to its host's root.
    const std::string base = "http://127.0.0.1:8000/lists/radio.pls";
    struct Case {
        const char* name;
        std::string text;
        PlaylistKind kind;
        List expected;
    } cases[] = {
        {"pls",
         "[playlist]\nFile1=http://a/1\nTitle1=One\nFile2=http://b/2\nNumberOfEntries=2\n",
         PlaylistKind::Pls,
         {"http://a/1", "http://b/2"}},
        {"pls by number, CR LF, case, blanks",
         "\xEF\xBB\xBF[Playlist]\r\nfile3 = "
         "http://c/3\r\nFILE1=http://a/1\r\nFile2=https://b/2\r\n",
         PlaylistKind::Pls,
         {"http://a/1", "https://b/2", "http://c/3"}},
        {"pls relative entry",
         "[playlist]\nFile1=stream.mp3\n",
         PlaylistKind::Pls,
         {"http://127.0.0.1:8000/lists/stream.mp3"}},
        {"pls bad lines",
         "[playlist]\nFileX=http://x/\nFile=http://y/\nFile1\nFile2=http://ok/\n",
         PlaylistKind::Pls,
         {"http://ok/"}},
        {"m3u",
         "#EXTM3U\n#EXTINF:-1,Radio\nhttp://a/1\n\n  http://b/2  \n",
         PlaylistKind::M3u,
         {"http://a/1", "http://b/2"}},
        {"m3u8 plain",
         "http://a/1\r\n/abs/path\r\n",
         PlaylistKind::M3u,
         {"http://a/1", "http://127.0.0.1:8000/abs/path"}},
        {"local files and other schemes are dropped",
         "file:///etc/passwd\nftp://x/y\n/dev/zero\nhttp://ok/\n",
         PlaylistKind::M3u,
         {"http://127.0.0.1:8000/dev/zero", "http://ok/"}},
        {"pls with a file entry", "[playlist]\nFile1=file:///etc/passwd\n", PlaylistKind::Pls, {}},
        {"empty", "", PlaylistKind::M3u, {}},
        {"not a playlist kind", "http://a/1\n", PlaylistKind::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the cases show, PLS entries come out in File-number order, not line order. The BOM,
        // CR LF, key case and blanks around '=' are tolerated. File keys without a number or
        // without '=' are skipped. file: and ftp: URLs are dropped, and a kind of None gives
        // nothing.
        EXPECT_EQ(snd::parse_playlist(c.text, c.kind, base), c.expected);
    }
}

TEST(Playlist, ReadsAtMostItsLimit) {
    // One comment line, then an entry that ends exactly at the limit.
    std::string text = "#" + std::string(snd::max_playlist_bytes - 13, 'c') + "\nhttp://in/\n";
    ASSERT_EQ(text.size(), snd::max_playlist_bytes);
    text += "http://beyond-the-limit/\n";
    // An empty base is enough here because the only entry is already absolute.
    List urls = snd::parse_playlist(text, PlaylistKind::M3u, "");
    EXPECT_EQ(urls, List{"http://in/"});
}

TEST(Playlist, KnowsAPlaylistByTypeExtensionOrContent) {
    struct Case {
        const char* type;
        const char* url;
        PlaylistKind expected;
    } cases[] = {
        {"audio/x-scpls", "http://h/x", PlaylistKind::Pls},
        {"audio/x-mpegurl; charset=utf-8", "http://h/x", PlaylistKind::M3u},
        {"application/vnd.apple.mpegurl", "http://h/x", PlaylistKind::M3u},
        {"", "http://h/listen.pls", PlaylistKind::Pls},
        {"text/plain", "http://h/a/listen.M3U?x=1", PlaylistKind::M3u},
        {"", "http://h/live.m3u8#frag", PlaylistKind::M3u},
        {"", "http://h.pls/stream", PlaylistKind::None},
        {"", "http://h/stream.mp3", PlaylistKind::None},
        {"audio/mpeg", "http://h/x", PlaylistKind::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.url);
        // The type wins when it names a playlist, whatever follows ';'. Otherwise the extension
        // decides, checked on the path only, in any case, ignoring query and fragment. A ".pls" in
        // the host name does not count.
        EXPECT_EQ(snd::playlist_kind(c.type, c.url), c.expected);
    }
    // A BOM and leading blanks are skipped before "[playlist]".
    EXPECT_EQ(snd::sniff_playlist("\xEF\xBB\xBF [playlist]\nFile1=x"), PlaylistKind::Pls);
    EXPECT_EQ(snd::sniff_playlist("#EXTM3U\n"), PlaylistKind::M3u);
    EXPECT_EQ(snd::sniff_playlist("<html>"), PlaylistKind::None);
    EXPECT_EQ(snd::sniff_playlist("\xFF\xFB\x90\x00"), PlaylistKind::None);
}

} // namespace
