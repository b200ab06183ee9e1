// Play: SND_ChannelPlay(current handle, restart) and the Played event.
#include "audio/snd_channel_play.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"

void THISND_ChannelPlay::Play(TData&, uint16_t) {
    sndApi().ChannelPlay(Channel ? *Channel : 0, KeepPosition == 0);
    fireNull(Played);
}
