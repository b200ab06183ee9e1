// Splits an ICY body (Shoutcast/Icecast with "Icy-MetaData: 1") into audio
// and metadata. After every `metaint` audio bytes the server sends one length
// byte L and then 16 * L bytes of metadata text (0 to 4080 bytes). Reads may
// cut the body anywhere, so the reader keeps its place between calls.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace snd {

// The largest metaint we accept; servers use a few KB to 64 KB.
constexpr size_t max_metaint = 1 << 20;

// The value of an `icy-metaint` header, or 0 (no metadata) when it is not a
// plain decimal number in 1..max_metaint.
size_t parse_metaint(std::string_view value);

// True when `text` looks like ICY metadata: "Key='...';" pairs, as in
// "StreamTitle='Artist - Title';". Anything else means the reader has lost
// its place (a block longer or shorter than its length byte said).
bool plausible_meta(std::string_view text);

class IcyReader {
public:
    class Sink {
    public:
        virtual void on_audio(const char* data, size_t size) = 0;
        // A metadata block that holds text: the bytes before its first zero
        // byte. Blocks of length 0 and all-zero blocks mean "unchanged" and
        // are not reported.
        virtual void on_meta(std::string_view text) = 0;

    protected:
        ~Sink() = default;
    };

    // metaint 0: the whole body is audio.
    explicit IcyReader(size_t metaint = 0) { reset(metaint); }

    // Starts over for a new connection.
    void reset(size_t metaint);
    void push(const char* data, size_t size, Sink& sink);
    size_t metaint() const { return m_metaint; }

private:
    enum class State { Audio, Length, Meta };

    size_t m_metaint{0};
    State m_state{State::Audio};
    size_t m_audio_left{0};
    size_t m_meta_left{0};
    std::string m_meta;
};

} // namespace snd
