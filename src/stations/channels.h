// The station's four channels: each is a stream on the same host, ports
// 8051..8054, path "/128". The host is a build setting
// (RADIO_VL_STATION_HOST); tests and the demo reach local servers through
// the proxy variables instead of changing it.
#pragma once

#include <string>

constexpr int kChannelCount = 4;

std::string stationHost();

// "http://<host>:805<index+1>/128" for 0..3; the empty text otherwise.
std::string channelUrl(int index);
