// THISND_Init: starts the audio library. Each Init calls SND_Init with the
// settings; on success it fires Initialized, on failure InitFailed with the
// library's error code; when that event's chain has run, SND_Start is
// called in either case. The element keeps no state and does not guard
// against a second call: the program calls it once, at start-up, before
// the first stream is opened, and nothing ever shuts the library down.
//
// GUI thread only.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>

class THISND_Init : public Element {
public:
    int32_t Device = -1;     // output device; -1 is the library's default
    int32_t Frequency = 128; // output rate when FrequencyInput gives none
    uint32_t Flags = 0;      // given unchanged to SND_Init
    Link WindowInput;        // data: window handle
    Link FrequencyInput;     // data: output rate
    Link InitFailed;         // event, Int: the library's error code
    Link Initialized;        // event, no value

    void Init(TData& value, uint16_t index);
};
