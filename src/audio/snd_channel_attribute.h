// THISND_ChannelAttribute: sets an attribute of the current stream (here
// the volume) from the real value its call carries. The value is not kept:
// it lives in the library, with the stream.
//
// GUI thread only.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>

class THISND_ChannelAttribute : public Element {
public:
    static constexpr uint8_t Volume = 1; // Attribute for the volume (SND_ATTRIB_VOL)

    const uint32_t* Channel = nullptr; // the stream's ChannelHandle; null reads as 0
    uint8_t Attribute = 1;             // library attribute number minus one: 1 is the volume
    Link ValueInput;                   // data: the value to set
    Link ValueSet;                     // event, no value

    void SetValue(TData& value, uint16_t index);
};
