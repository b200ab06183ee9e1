// Splits an ICY body (Shoutcast/Icecast with "Icy-MetaData: 1") into audio
// and metadata. After every `metaint` audio bytes the server sends one length
// byte L and then 16 * L bytes of metadata text (0 to 4080 bytes). Reads may
// cut the body anywhere, so the reader keeps its place between calls.
//
// A server whose block is shorter or longer than its length byte said puts
// the reader out of step: from then on it takes audio for metadata. That
// shows at the latest in the next block, so a block's text is held back
// until the next length byte and its block have been read in step.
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

// True when `block` (a whole metadata block, padding included) has the shape
// every server gives a block: a field name and '=' first ("StreamTitle=..."),
// and nothing but zero bytes after the first zero byte. What the fields hold
// and how they are quoted does not matter. A block that is not so shaped is
// audio read as metadata: the reader has lost its place.
bool shaped_like_block(std::string_view block);

class IcyReader {
public:
    class Sink {
    public:
        virtual void on_audio(const char* data, size_t size) = 0;
        // A metadata block that holds text: the bytes before its first zero
        // byte, each control character made a space (a title is one line).
        // Blocks of length 0 and all-zero blocks mean "unchanged" and are
        // not reported. A block is reported once the next length byte, and
        // the block it announces, show that the reader is still in step.
        virtual void on_meta(std::string_view text) = 0;
        // A block that is not shaped like one came where a block belonged
        // (a length byte that did not match what followed): nothing more of
        // this connection is reported, and the block before it is dropped.
        virtual void on_lost_place() = 0;

    protected:
        ~Sink() = default;
    };

    // metaint 0: the whole body is audio.
    explicit IcyReader(size_t metaint = 0) { reset(metaint); }

    // Starts over for a new connection.
    void reset(size_t metaint);
    void push(const char* data, size_t size, Sink& sink);
    // Reports the block still held back, if nothing has shown the reader out
    // of step: used when no next block will come soon enough to vouch for
    // it (the connection ended, or an open cannot wait any longer). Without
    // this a station's last title before it hangs up would be lost.
    void release_held(Sink& sink);
    size_t metaint() const { return m_metaint; }

private:
    enum class State { Audio, Length, Meta, Lost };

    void block_done(Sink& sink);

    size_t m_metaint{0};
    State m_state{State::Audio};
    size_t m_audio_left{0};
    size_t m_meta_left{0};
    std::string m_meta;
    bool m_has_pending{false};
    std::string m_pending; // the last block's text, not yet reported
};

} // namespace snd
