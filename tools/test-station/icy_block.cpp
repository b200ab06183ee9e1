// ICY metadata block building.
#include "icy_block.h"

namespace station {

std::string icy_block(const std::string& title, MetaStyle style) {
    static const std::string head = "StreamTitle='";
    const std::string tail = style == MetaStyle::Shoutcast ? "';StreamUrl='';" : "';";
    std::string cut = title;
    // With the Shoutcast tail, room is 4080 - 13 - 15 = 4052 title bytes; with the Icecast tail it
    // is 4065.
    size_t room = max_icy_text - head.size() - tail.size();
    if (cut.size() > room) {
        size_t end = room;
        // Step back over UTF-8 continuation bytes so no character is split.
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80)
            --end;
        cut.resize(end);
    }
    return icy_raw_block(head + cut + tail);
}

std::string icy_raw_block(const std::string& whole) {
    std::string text = whole.substr(0, max_icy_text);
    // Rounds up to 16-byte units: 20 bytes gives 2 units and a 33-byte block. Empty text gives the
    // single zero byte of icy_empty_block.
    size_t units = (text.size() + 15) / 16;
    std::string block(1, static_cast<char>(units));
    block += text;
    block.resize(1 + units * 16, '\0');
    return block;
}

} // namespace station
