// Opens a web page or a file in the user's preferred program, the way the
// desktop does it: `xdg-open TARGET`, started directly (no shell, so nothing
// in TARGET is ever interpreted), never waited for by the caller. A thread of
// our own reaps the child when it ends, so no zombie is left behind.
#pragma once

#include <functional>
#include <string>

// True when xdg-open was started; what it does then is not followed.
bool shellOpen(const std::string& target);

// Tests record launches instead of starting anything. Null restores the real launch.
using ShellOpenHook = std::function<void(const std::string& target)>;
void setShellOpenHook(ShellOpenHook hook);
