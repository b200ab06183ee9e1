// Prints the dpi the program reads from the desktop and the pixel height of
// an 8-point font, as a fresh process sees them: "DPI HEIGHT". The font test
// runs it once per desktop setting, since the dpi is read once a process.
#include "platform/ui/font.h"

#include <cstdio>

int main() {
    std::printf("%d %d\n", screenDpi(), fontPixelHeight(8));
    return 0;
}
