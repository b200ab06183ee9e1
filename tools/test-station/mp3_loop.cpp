// MPEG audio frame scanning for the looped test audio.
#include "mp3_loop.h"

#include <fstream>
#include <iterator>

namespace station {

size_t mpeg_frame_length(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
    int version = (p[1] >> 3) & 3; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    int layer = (p[1] >> 1) & 3;   // 1: III, 2: II, 3: I, 0: reserved
    int bitrate_index = (p[2] >> 4) & 15;
    int rate_index = (p[2] >> 2) & 3;
    int padding = (p[2] >> 1) & 1;
    if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 || rate_index == 3)
        return 0;
    static const int kbps_v1[3][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // III
    };
    static const int kbps_v2[3][15] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}, // I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // II
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // III
    };
    static const int rates_v1[3] = {44100, 48000, 32000};
    int layer_row = 3 - layer; // 0: I, 1: II, 2: III
    bool mpeg1 = version == 3;
    int kbps = mpeg1 ? kbps_v1[layer_row][bitrate_index] : kbps_v2[layer_row][bitrate_index];
    int rate = rates_v1[rate_index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    long bps = kbps * 1000L;
    if (layer_row == 0)
        return static_cast<size_t>((12 * bps / rate + padding) * 4);
    if (layer_row == 2 && !mpeg1)
        return static_cast<size_t>(72 * bps / rate + padding);
    return static_cast<size_t>(144 * bps / rate + padding);
}

std::vector<uint8_t> extract_frames(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    size_t i = 0;
    // An ID3v2 tag at the start may hold bytes that look like frame headers.
    if (data.size() >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
        size_t size = (size_t(data[6] & 0x7F) << 21) | (size_t(data[7] & 0x7F) << 14) |
                      (size_t(data[8] & 0x7F) << 7) | size_t(data[9] & 0x7F);
        i = 10 + size + ((data[5] & 0x10) ? 10 : 0);
    }
    while (i + 4 <= data.size()) {
        size_t len = mpeg_frame_length(&data[i]);
        // A frame counts only when it is complete and the next one (or the
        // end of the data) follows it, which rules out false syncs.
        if (len >= 4 && i + len <= data.size() &&
            (i + len == data.size() || i + len + 4 > data.size() ||
             mpeg_frame_length(&data[i + len]) != 0)) {
            out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + len));
            i += len;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<uint8_t> load_mp3_frames(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::vector<uint8_t> frames = extract_frames(data);
    if (frames.empty())
        error = "no MPEG audio frames in " + path;
    return frames;
}

} // namespace station
