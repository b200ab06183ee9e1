// Stop: SND_ChannelStop(current handle) and the Stopped event.
#include "audio/snd_channel_stop.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"

void THISND_ChannelStop::Stop(TData&, uint16_t) {
    sndApi().ChannelStop(Channel ? *Channel : 0);
    fireNull(Stopped);
}
