// THISND_ChannelStop: stops the current stream. The stream stays open and
// the next play resumes it. Reads the handle through Channel at every call.
//
// GUI thread only.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>

class THISND_ChannelStop : public Element {
public:
    const uint32_t* Channel = nullptr; // the stream's ChannelHandle; null reads as 0
    Link Stopped;                      // event, no value

    void Stop(TData& value, uint16_t index);
};
