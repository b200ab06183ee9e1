// THISND_Init: starts the audio library once per run, before the first
// stream is opened. On success it fires Initialized, on failure InitFailed
// with the library's error code; the library is started (SND_Start) in
// either case. Keeps no state: nothing ever shuts the library down.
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
