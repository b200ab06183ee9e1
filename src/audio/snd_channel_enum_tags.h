// THISND_ChannelEnumTags: reads the current stream's tags of one type and
// sends each tag string on; for the stream metadata (type 5) that is the
// one text the library holds, e.g. "StreamTitle='Artist - Song';".
//
// GUI thread only.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>

class THISND_ChannelEnumTags : public Element {
public:
    static constexpr uint8_t MetaTags = 5; // TagType of the in-band metadata (SND_TAG_META)

    uint8_t TagType = 5;               // SND_TAG_META: the in-band metadata
    const uint32_t* Channel = nullptr; // the stream's ChannelHandle; null reads as 0
    Link TagsDone;                     // event, no value: after the tags, also when none
    Link TagFound;                     // event, Str: once per tag string, in order

    void ReadTags(TData& value, uint16_t index);
};
