#include "stations/channels.h"

#ifndef RADIO_VL_STATION_HOST
#define RADIO_VL_STATION_HOST "radio.velmora.fm"
#endif

std::string stationHost() {
    return RADIO_VL_STATION_HOST;
}

std::string channelUrl(int index) {
    if (index < 0 || index >= kChannelCount)
        return "";
    return "http://" + stationHost() + ":" + std::to_string(8051 + index) + "/128";
}
