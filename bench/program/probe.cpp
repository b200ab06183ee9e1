// bench-probe: the small timing helpers of the whole-program comparison, each
// one precise to a few milliseconds where shell polling would not be. Every
// time it prints is wall-clock milliseconds since the epoch, so the script
// can subtract times taken by different helpers.
//
//   bench-probe now
//       prints the time.
//   bench-probe exec FILE CMD [ARGS...]
//       writes the time into FILE, then becomes CMD (the process start).
//   bench-probe sink [THRESHOLD]
//       reads 44.1 kHz stereo s16le from standard input (parec on the sink's
//       monitor) and prints "TIME silence" or "TIME tone HZ" whenever the
//       sound changes, in blocks of 10 ms; TIME is when the block's first
//       sample arrived. HZ is the tone's frequency from zero crossings,
//       rounded to 250 Hz, enough to tell the test channels apart. While the
//       tone holds, a change of its level by more than 3 dB prints
//       "TIME level PEAK" (the new peak sample, 0 to 32767).
//   bench-probe xwait NAME TIMEOUT_S [contains]
//       waits for a viewable top-level window whose name is NAME (or
//       contains it), then prints "TIME ID X Y": its id and the screen place
//       of its client area's top-left corner. Exit 1 on time-out.
//   bench-probe xpopup TIMEOUT_S
//       waits for a viewable override-redirect top-level window taller than
//       40 pixels (an open menu), prints "X Y W H". Exit 1 on time-out.
//   bench-probe waitfile FILE TEXT TIMEOUT_S
//       waits until FILE contains TEXT, prints the time it was seen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

int usage() {
    std::fprintf(
        stderr,
        "usage: bench-probe now | exec FILE CMD... | sink [THRESHOLD] | "
        "xwait NAME TIMEOUT_S [contains] | xpopup TIMEOUT_S | waitfile FILE TEXT TIMEOUT_S\n");
    return 2;
}

int execAfterStamp(int argc, char** argv) {
    if (argc < 4)
        return usage();
    FILE* f = std::fopen(argv[2], "w");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(f, "%.3f\n", nowMs());
    std::fclose(f);
    execvp(argv[3], argv + 3);
    std::perror(argv[3]);
    return 127;
}

// Sound states of consecutive 10 ms blocks; a change is reported at the
// first block of the new state once a second block confirms it, so a single
// odd block at a boundary is not a change.
int watchSink(int argc, char** argv) {
    const int threshold = argc > 2 ? std::atoi(argv[2]) : 64;
    constexpr int Rate = 44100;
    constexpr int BlockFrames = Rate / 100;
    constexpr size_t FrameBytes = 4;
    std::vector<int16_t> block(BlockFrames * 2);
    size_t filled = 0; // bytes of the current block
    std::vector<char> buf(1 << 16);
    int reported = -1, pending = -1;
    double pendingAt = 0;
    int reportedPeak = 0; // the tone's peak when last reported
    double levelAt = 0;   // start of a block whose level differs from it, or 0
    for (;;) {
        ssize_t n = read(0, buf.data(), buf.size());
        if (n <= 0)
            break;
        const double arrived = nowMs();
        size_t at = 0;
        while (at < size_t(n)) {
            size_t take = std::min(size_t(n) - at, block.size() * 2 - filled);
            std::memcpy(reinterpret_cast<char*>(block.data()) + filled, buf.data() + at, take);
            filled += take;
            at += take;
            if (filled < block.size() * 2)
                continue;
            filled = 0;
            // The block's first sample reached us this long before the read returned.
            const double blockStart = arrived - double(size_t(n) - at + BlockFrames * FrameBytes) /
                                                    FrameBytes * 1000.0 / Rate;
            int peak = 0, crossings = 0;
            int prev = 0;
            for (int i = 0; i < BlockFrames; ++i) {
                int mono = (int(block[2 * i]) + int(block[2 * i + 1])) / 2;
                peak = std::max(peak, std::abs(mono));
                if (i > 0 && ((prev < 0) != (mono < 0)))
                    ++crossings;
                prev = mono;
            }
            int state = 0;
            if (peak > threshold) {
                double hz = crossings * double(Rate) / (2.0 * BlockFrames);
                state = std::max(1, int(std::lround(hz / 250.0)) * 250);
            }
            if (state == reported) {
                pending = -1;
                // A level change within the tone, confirmed by a second block.
                const bool moved = state != 0 && reportedPeak > 0 &&
                                   std::fabs(20.0 * std::log10(double(peak) / reportedPeak)) > 3.0;
                if (!moved) {
                    levelAt = 0;
                } else if (levelAt == 0) {
                    levelAt = blockStart;
                } else {
                    std::printf("%.3f level %d\n", levelAt, peak);
                    std::fflush(stdout);
                    reportedPeak = peak;
                    levelAt = 0;
                }
                continue;
            }
            if (state != pending) {
                pending = state;
                pendingAt = blockStart;
                continue;
            }
            reported = state;
            reportedPeak = peak;
            levelAt = 0;
            pending = -1;
            if (state == 0)
                std::printf("%.3f silence\n", pendingAt);
            else
                std::printf("%.3f tone %d\n", pendingAt, state);
            std::fflush(stdout);
        }
    }
    return 0;
}

std::string windowName(Display* d, Window w) {
    static const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!name.empty())
            return name;
    }
    XTextProperty text;
    if (XGetWMName(d, w, &text) && text.value) {
        name.assign(reinterpret_cast<char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return name;
}

// Finds a viewable window with the name among the root's children and their
// children (a window manager's frame holds the client one level down).
Window findWindow(Display* d, Window parent, const std::string& want, bool contains, int depth) {
    Window root, par, *kids = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &par, &kids, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(d, kids[i], &attr) || attr.map_state != IsViewable)
            continue;
        std::string name = windowName(d, kids[i]);
        if (contains ? name.find(want) != std::string::npos : name == want)
            found = kids[i];
        else if (depth > 0)
            found = findWindow(d, kids[i], want, contains, depth - 1);
    }
    if (kids)
        XFree(kids);
    return found;
}

int waitWindow(int argc, char** argv) {
    if (argc < 4)
        return usage();
    const std::string want = argv[2];
    const double deadline = nowMs() + std::atof(argv[3]) * 1000.0;
    const bool contains = argc > 4 && std::strcmp(argv[4], "contains") == 0;
    Display* d = nullptr;
    while (!(d = XOpenDisplay(nullptr))) {
        if (nowMs() > deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); // windows may vanish mid-query
    for (;;) {
        Window w = findWindow(d, DefaultRootWindow(d), want, contains, 2);
        if (w) {
            const double seen = nowMs();
            int x = 0, y = 0;
            Window child;
            XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
            std::printf("%.3f %lu %d %d\n", seen, static_cast<unsigned long>(w), x, y);
            XCloseDisplay(d);
            return 0;
        }
        if (nowMs() > deadline) {
            XCloseDisplay(d);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

int waitPopup(int argc, char** argv) {
    if (argc < 3)
        return usage();
    const double deadline = nowMs() + std::atof(argv[2]) * 1000.0;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    for (;;) {
        Window root, par, *kids = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &par, &kids, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable &&
                    a.override_redirect && a.height > 40) {
                    std::printf("%d %d %d %d\n", a.x, a.y, a.width, a.height);
                    XFree(kids);
                    XCloseDisplay(d);
                    return 0;
                }
            }
            if (kids)
                XFree(kids);
        }
        if (nowMs() > deadline) {
            XCloseDisplay(d);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

int waitFile(int argc, char** argv) {
    if (argc < 5)
        return usage();
    const double deadline = nowMs() + std::atof(argv[4]) * 1000.0;
    for (;;) {
        std::ifstream f(argv[2], std::ios::binary);
        if (f) {
            std::stringstream s;
            s << f.rdbuf();
            if (s.str().find(argv[3]) != std::string::npos) {
                std::printf("%.3f\n", nowMs());
                return 0;
            }
        }
        if (nowMs() > deadline)
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string cmd = argv[1];
    if (cmd == "now") {
        std::printf("%.3f\n", nowMs());
        return 0;
    }
    if (cmd == "exec")
        return execAfterStamp(argc, argv);
    if (cmd == "sink")
        return watchSink(argc, argv);
    if (cmd == "xwait")
        return waitWindow(argc, argv);
    if (cmd == "xpopup")
        return waitPopup(argc, argv);
    if (cmd == "waitfile")
        return waitFile(argc, argv);
    return usage();
}
