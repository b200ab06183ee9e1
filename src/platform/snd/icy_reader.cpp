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

bool plausible_meta(std::string_view text) {
    size_t eq = text.find("='");
    if (eq == 0 || eq == std::string_view::npos)
        return false;
    for (size_t i = 0; i < eq; ++i) {
        char c = text[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter)
            return false;
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text.ends_with(';');
}

void IcyReader::reset(size_t metaint) {
    m_metaint = metaint;
    m_state = State::Audio;
    m_audio_left = metaint;
    m_meta_left = 0;
    m_meta.clear();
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
            size_t take = std::min(size, m_audio_left);
            sink.on_audio(data, take);
            data += take;
            size -= take;
            m_audio_left -= take;
            if (m_audio_left == 0)
                m_state = State::Length;
            break;
        }
        case State::Length:
            m_meta_left = size_t(static_cast<unsigned char>(*data)) * 16;
            ++data;
            --size;
            m_meta.clear();
            if (m_meta_left == 0) {
                m_state = State::Audio;
                m_audio_left = m_metaint;
            } else {
                m_state = State::Meta;
            }
            break;
        case State::Meta: {
            size_t take = std::min(size, m_meta_left);
            m_meta.append(data, take);
            data += take;
            size -= take;
            m_meta_left -= take;
            if (m_meta_left == 0) {
                size_t end = m_meta.find('\0');
                std::string_view text(m_meta.data(),
                                      end == std::string::npos ? m_meta.size() : end);
                if (!text.empty())
                    sink.on_meta(text);
                m_state = State::Audio;
                m_audio_left = m_metaint;
            }
            break;
        }
        }
    }
}

} // namespace snd
