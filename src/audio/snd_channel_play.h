// THISND_ChannelPlay: starts or resumes the current stream. Reads the
// stream handle through Channel at every call (0 while no stream is open:
// the library refuses it and sets its error code, which nothing reads), and
// fires Played after the call whatever its result.
//
// GUI thread only.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>

class THISND_ChannelPlay : public Element {
public:
    const uint32_t* Channel = nullptr; // the stream's ChannelHandle; null reads as 0
    uint8_t KeepPosition = 1;          // 0: restart from the beginning; else resume
    Link Played;                       // event, no value

    void Play(TData& value, uint16_t index);
};
