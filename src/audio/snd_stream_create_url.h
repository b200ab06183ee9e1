// THISND_StreamCreateURL: the one stream of the player. Open frees the
// current stream (its metadata sync first) and opens a new one from the URL;
// it owns ChannelHandle, which the other audio elements read through the
// pointer ChannelHandle() gives them.
//
// Threads: everything runs on the GUI thread except the two library
// callbacks. They never touch the graph or this object: they post an opaque
// notice (stream handle, element id) to the GUI mailbox, and the GUI thread
// fires MetaChanged / ServerStatus there, dropping a notice whose element is
// gone, whose stream is no longer current, or that arrives once the
// dispatcher is off.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>
#include <string>

class THISND_StreamCreateURL : public Element {
public:
    std::string Url;       // used when UrlInput gives none
    uint32_t Flags = 0;    // extra SND_StreamCreateURL flags; SND_STREAM_STATUS is always added
    uint8_t Playlists = 1; // non-zero: playlist processing switched on before every open
    Link UrlInput;         // data: the URL to open
    Link OpenFailed;       // event, Int: the library's error code
    Link MetaChanged;      // event, no value: the stream's metadata changed
    Link ServerStatus;     // event, Str: a status text the server sent while connecting
    Link Opened;           // event, no value

    THISND_StreamCreateURL();
    ~THISND_StreamCreateURL() override;

    void Open(TData& value, uint16_t index);

    // Address of the current stream handle (0: no stream).
    const uint32_t* ChannelHandle() const { return &m_channelHandle; }
    uint32_t MetaSync() const { return m_metaSync; }

    // Mailbox notice kinds the callbacks post.
    static constexpr uint32_t MetaNotice = 0x534E4401;
    static constexpr uint32_t StatusNotice = 0x534E4402;

private:
    static void downloadProc(const void* buffer, uint32_t length, void* user);
    static void syncProc(uint32_t sync, uint32_t channel, uint32_t data, void* user);
    static void serveMeta(uint32_t handle, uint32_t id);
    static void serveStatus(uint32_t, uint32_t);

    uint32_t m_channelHandle = 0;
    uint32_t m_metaSync = 0;
    uint32_t m_id; // names this element in notices; never reused
};
