// ICY in-band metadata blocks: one length byte (units of 16 bytes) followed by
// the metadata text padded with zero bytes. The text is what a Shoutcast
// server sends, "StreamTitle='...';StreamUrl='';", or what Icecast 2 sends,
// "StreamTitle='...';" alone.
#pragma once

#include <string>

namespace station {

// Largest text a block can carry: 255 units of 16 bytes.
constexpr size_t max_icy_text = 255 * 16;

enum class MetaStyle { Shoutcast, Icecast };

// The block that carries `title`. A title too long for one block is cut at a
// UTF-8 character boundary.
std::string icy_block(const std::string& title, MetaStyle style = MetaStyle::Shoutcast);

// The block that carries `text` as its whole text, whatever its shape (cut
// to the largest block).
std::string icy_raw_block(const std::string& text);

// The block meaning "unchanged since the last block": a single zero byte.
inline std::string icy_empty_block() {
    return std::string(1, '\0');
}

} // namespace station
