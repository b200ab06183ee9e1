// Whether a top-level window can be seen now: mapped, not minimised (the
// desktop's hidden state) and not wholly covered by other windows. Work done
// only for the eye, such as drawing frames, can stop while it cannot.
// Covering is told by the X server's visibility events, which a compositing
// desktop does not send: there a covered window counts as seen.
//
// GUI thread only.
#pragma once

#include <functional>

class Fl_Window;

// Starts following a shown window; `changed` runs whenever windowSeen's
// answer for it changes. A window is followed until it is hidden or
// destroyed, or watchVisibility is called for it again.
void watchVisibility(Fl_Window* window, std::function<void()> changed);

// False while the window is not shown, minimised or wholly covered.
bool windowSeen(Fl_Window* window);
