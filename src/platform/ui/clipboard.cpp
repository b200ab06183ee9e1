// Clipboard: FLTK keeps the text and answers other programs' requests.
#include "platform/ui/clipboard.h"

#include <FL/Fl.H>

void copyToClipboard(const std::string& text) {
    int len = static_cast<int>(text.size());
    Fl::copy(text.data(), len, 0); // the selection, pasted with the middle button
    Fl::copy(text.data(), len, 1); // the clipboard, pasted with Ctrl+V
}
