/*
 * Builds each channel's stream address and the channel box's item text from kChannels. The host is
 * the build setting RADIO_VL_STATION_HOST, with a default used when the build gives none.
 */
#include "stations/channels.h"

#ifndef RADIO_VL_STATION_HOST
#define RADIO_VL_STATION_HOST "radio.velmora.fm"
#endif

std::string stationHost() {
    return RADIO_VL_STATION_HOST;
}

std::string channelUrl(int index) {
    // An index outside the table gives the empty text, so -1 or 4 yields "" rather than reading
    // past kChannels.
    if (index < 0 || index >= kChannelCount)
        return "";
    return "http://" + stationHost() + ":" + std::to_string(kChannels[index].port) + "/128";
}

std::string channelNames() {
    std::string text;
    for (const Channel& channel : kChannels) {
        if (!text.empty())
            text += "\r\n";
        text += channel.name;
    }
    return text;
}
