// Modal message boxes with a caption, a text (CR LF shown as line breaks,
// never used as a format string), an icon and one "OK" button. The caller
// waits until the user closes the box; timers and the GUI mailbox keep
// running meanwhile. Owned by the program's main window when there is one.
#pragma once

#include <functional>
#include <string>
#include <vector>

class Fl_Widget;
class Fl_Window;

enum class BoxIcon { None, Error, Warning, Information, Question };

// Returns the code of the pressed button: 1 (OK).
int showMessageBox(const std::string& text, const std::string& caption, BoxIcon icon);

// Closes every box still open, as its OK button would: each caller gets its
// answer. For a program that ends while a box waits (a signal, the desktop's
// Quit): the box's loop must end for the program's loop to end.
void closeMessageBoxes();

// The text as the box shows it: CR LF (or a lone CR) becomes a line break.
std::string messageBoxDisplayText(const std::string& text);

// Tests replace the real box with a recorder. Null restores the real box.
using MessageBoxHook =
    std::function<int(const std::string& text, const std::string& caption, BoxIcon icon)>;
void setMessageBoxHook(MessageBoxHook hook);

// Told of each box as it opens (whether real or a test's recorder), for
// whoever must know that one came up; null for none.
using MessageBoxWatcher = std::function<void(BoxIcon icon)>;
void setMessageBoxWatcher(MessageBoxWatcher watcher);

// A box open now, as a screen reader reads it: its window, what it shows and
// its one button. Valid while the box is open; `serial` tells a box from
// any earlier one.
struct OpenMessageBox {
    unsigned serial;
    Fl_Window* window;
    Fl_Widget* text;
    Fl_Widget* ok;
    const std::string* caption;
    const std::string* shownText; // as messageBoxDisplayText gives it
    BoxIcon icon;
};
// The boxes open now, innermost last. GUI thread only.
const std::vector<OpenMessageBox>& openMessageBoxes();
