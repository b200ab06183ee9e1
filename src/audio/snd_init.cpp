// Library start-up: SND_Init, SND_ErrorGetCode only when it failed, then
// SND_Start whatever happened. The event of the result runs to its end
// before SND_Start is called.
#include "audio/snd_init.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"

#include <cstdint>

void THISND_Init::Init(TData& value, uint16_t) {
    const int32_t rate = readInt(value, FrequencyInput, Frequency);
    const int32_t window = readInt(value, WindowInput, 0);
    SndApi& snd = sndApi();
    if (snd.Init(Device, static_cast<uint32_t>(rate), Flags,
                 reinterpret_cast<void*>(static_cast<intptr_t>(window)), nullptr)) {
        fireNull(Initialized);
    } else {
        fireInt(InitFailed, snd.ErrorGetCode());
    }
    snd.Start();
}
