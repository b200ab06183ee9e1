// SetValue: SND_ChannelSetAttribute(current handle, Attribute + 1, value as
// a 32-bit float), then ValueSet.
#include "audio/snd_channel_attribute.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"

void THISND_ChannelAttribute::SetValue(TData& value, uint16_t) {
    const double v = readReal(value, ValueInput, 0.0);
    sndApi().ChannelSetAttribute(Channel ? *Channel : 0, static_cast<uint32_t>(Attribute) + 1,
                                 static_cast<float>(v));
    fireNull(ValueSet);
}
