// The station's four channels: the name the channel box shows and the port
// of its stream. Every stream is on the same host, path "/128". The host is
// a build setting (RADIO_VL_STATION_HOST); tests and the demo reach local
// servers through the proxy variables instead of changing it.
#pragma once

#include <array>
#include <string>

struct Channel {
    const char* name;
    int port;
};

inline constexpr std::array<Channel, 4> kChannels{{
    {"Основной", 8051},
    {"БЕЗ ведущих", 8052},
    {"Trance", 8053},
    {"Rock", 8054},
}};
constexpr int kChannelCount = static_cast<int>(kChannels.size());

std::string stationHost();

// "http://<host>:<port>/128" for 0..3; the empty text otherwise.
std::string channelUrl(int index);

// The channel names one a line, as the channel box takes its items
// ("Основной\r\nБЕЗ ведущих\r\n...", no break after the last).
std::string channelNames();
