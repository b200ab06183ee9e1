// THISND_ChannelVisibleSpectrum: the spectrum drawer. Each Draw paints one
// frame into the bitmap BitmapInput answers (the paint box's drawing
// bitmap): clear, and while the stream plays, 129 FFT bins as bars (or
// one-pixel lines) with falling bars and slower-falling peak markers.
// Bars and Peaks carry over from frame to frame and are never reset.
//
// GUI thread only. A frame allocates nothing.
#pragma once

#include "graph/data.h"
#include "graph/element.h"
#include "platform/ui/bitmap.h"
#include "platform/ui/color.h"

#include <array>
#include <cstdint>

class THISND_ChannelVisibleSpectrum : public Element {
public:
    static constexpr int BinCount = 129;

    Bitmap* Target = nullptr;              // the bitmap of the current frame
    std::array<int32_t, BinCount> Peaks{}; // peak marker heights, pixels
    std::array<int32_t, BinCount> Bars{};  // bar heights, pixels
    const uint32_t* Channel = nullptr;     // the stream's ChannelHandle; null reads as 0
    Color BackColor = clBtnFace;           // the bitmap is cleared to it
    int32_t BarWidth = 5;                  // bar style: bar width, a one-pixel gap follows
    int32_t MaxHeight = 100;               // ceiling of a bin's height
    Color BarColor = 0x2D2D2D;             // bars and lines; peak dots in line style
    Color PeakColor = 0x0000FD;            // peak markers in bar style
    uint8_t DrawStyle = 1;                 // 0 lines, 1 bars, other: bins not drawn
    uint8_t BinStep = 1;                   // FFT bins between neighbouring bars
    uint8_t ClearFirst = 1;                // non-zero: clear (and background) first
    int32_t PeakFall = 1;                  // pixels a peak sinks per frame
    int32_t BarFall = 3;                   // pixels a bar sinks per frame
    uint8_t ShowPeaks = 1;                 // non-zero: draw the peak markers
    Link BackgroundInput;                  // data, Object: picture drawn after the clear
    Link BitmapInput;                      // data, Object: the bitmap to paint into
    Link Drawn;                            // event, no value: after a frame with bins

    void Draw(TData& value, uint16_t index);

    // True while another Draw would paint exactly what the last one did:
    // it found its channel stopped (a stalled or paused one may go on by
    // itself), had no background picture, and no channel has been started,
    // stopped, opened or freed since.
    bool atRest() const;

private:
    bool m_stopped = false;          // the last Draw found the channel stopped
    uint64_t m_stoppedAtChanges = 0; // sndChannelChanges() at that Draw
};
