// ICY de-interleaving: a three-state reader (audio run, length byte, block).
#include "platform/snd/icy_reader.h"

#include "platform/snd/text_util.h"

#include <algorithm>
#include <cstring>

namespace snd {

size_t parse_metaint(std::string_view value) {
    value = trim(value);
    if (value.empty() || value.size() > 7)
        return 0;
    size_t n = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + size_t(c - '0');
    }
    return n <= max_metaint ? n : 0;
}

bool shaped_like_block(std::string_view block) {
    size_t end = block.find('\0');
    if (end != std::string_view::npos &&
        block.find_first_not_of('\0', end) != std::string_view::npos)
        return false; // padding that is not padding
    std::string_view text = block.substr(0, end);
    if (text.empty())
        return true; // all zero bytes: "unchanged"
    size_t name = 0;
    while (name < text.size()) {
        char c = text[name];
        bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!name_char)
            break;
        ++name;
    }
    return name > 0 && name < text.size() && text[name] == '=';
}

void IcyReader::reset(size_t metaint) {
    m_metaint = metaint;
    m_state = State::Audio;
    m_audio_left = metaint;
    m_meta_left = 0;
    m_meta.clear();
    m_has_pending = false;
    m_pending.clear();
}

namespace {

// The next bytes of the input, at most `left` of them; the input and `left`
// move past them.
std::string_view take(const char*& data, size_t& size, size_t& left) {
    std::string_view part(data, std::min(size, left));
    data += part.size();
    size -= part.size();
    left -= part.size();
    return part;
}

} // namespace

// A block has ended: the next audio run starts, unless the block was no
// block at all and the reader has lost its place.
void IcyReader::block_done(Sink& sink) {
    m_state = State::Audio;
    m_audio_left = m_metaint;
    if (!shaped_like_block(m_meta)) {
        m_state = State::Lost;
        m_has_pending = false;
        m_meta.clear();
        sink.on_lost_place();
        return;
    }
    // The length byte that announced this block was in step, so the block
    // before it was whole: report it now.
    if (m_has_pending) {
        m_has_pending = false;
        sink.on_meta(m_pending);
    }
    m_pending.assign(m_meta, 0, m_meta.find('\0'));
    for (char& c : m_pending) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    m_has_pending = !m_pending.empty();
}

void IcyReader::release_held(Sink& sink) {
    if (m_state == State::Lost || !m_has_pending)
        return;
    m_has_pending = false;
    sink.on_meta(m_pending);
}

void IcyReader::push(const char* data, size_t size, Sink& sink) {
    if (m_metaint == 0) {
        if (size > 0)
            sink.on_audio(data, size);
        return;
    }
    while (size > 0) {
        switch (m_state) {
        case State::Audio: {
            std::string_view part = take(data, size, m_audio_left);
            sink.on_audio(part.data(), part.size());
            if (m_audio_left == 0)
                m_state = State::Length;
            break;
        }
        case State::Length:
            m_meta_left = size_t(static_cast<unsigned char>(*data)) * 16;
            ++data;
            --size;
            m_meta.clear();
            if (m_meta_left == 0)
                block_done(sink);
            else
                m_state = State::Meta;
            break;
        case State::Meta:
            m_meta.append(take(data, size, m_meta_left));
            if (m_meta_left == 0)
                block_done(sink);
            break;
        case State::Lost:
            return;
        }
    }
}

} // namespace snd
