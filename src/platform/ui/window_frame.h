// The frame a window manager puts around a top-level window (title bar and
// borders), as the manager itself reports it in _NET_FRAME_EXTENTS, so a
// window of a fixed client size can be centred as a whole, frame included,
// under any window manager. GUI thread only.
#pragma once

#include <functional>
#include <optional>

class Fl_Window;

struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const FrameExtents&) const = default;
};

// The frame the window manager will give a normal window that cannot be
// resized, with this client size, asked before any window is mapped
// (_NET_REQUEST_FRAME_EXTENTS on a probe window that is never shown). No
// frame with no window manager; nullopt when the manager does not answer
// such a request (in time).
std::optional<FrameExtents> askFrameExtents(int clientW, int clientH);

// Calls `arrived` once, when the window manager first sets the shown
// window's _NET_FRAME_EXTENTS (at once if it already has), with the frame.
void onFrameExtents(Fl_Window* window, std::function<void(FrameExtents)> arrived);
