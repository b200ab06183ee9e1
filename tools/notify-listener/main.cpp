// notify-listener: a notification server for tests. Owns
// org.freedesktop.Notifications on the session bus, prints "listening" once
// it does, then one line per Notify call, tab-separated:
//   notify <replaces_id> <id given> <app_name> <app_icon> <summary> <body> <desktop-entry hint>
// (tabs and line breaks inside the texts become spaces), and one line
//   close <id>
// per CloseNotification call. A notice replacing an id of ours keeps that
// id; others get the next one. Ends after --duration seconds, or on SIGTERM.
#include <systemd/sd-bus.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

namespace {

// The last id handed out. It is 0 before the first Notify, so ids start at 1.
uint32_t g_lastId = 0;
// Set by the SIGTERM and SIGINT handlers and checked by the main loop between bus rounds.
volatile std::sig_atomic_t g_stop = 0;

// A null text yields an empty string, so printf never receives a null pointer.
std::string flat(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

// Reads the arguments in signature order, and each read must consume its argument because the next
// read starts where it left off. Any read failure is returned as the call's error.
int notify(sd_bus_message* m, void*, sd_bus_error*) {
    const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    uint32_t replaces = 0;
    int r = sd_bus_message_read(m, "susss", &app, &replaces, &icon, &summary, &body);
    if (r < 0)
        return r;
    if ((r = sd_bus_message_skip(m, "as")) < 0)
        return r;
    std::string entry;
    if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0)
        return r;
    // Each hint entry is entered, its key is read, and its variant is then read or skipped. The
    // loop ends when entering returns 0 at the array's end.
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0)
            return r;
        if (std::strcmp(key, "desktop-entry") == 0) {
            const char* value = nullptr;
            // The variant must hold a string here; any other type makes the read fail, and the
            // call returns that error.
            if ((r = sd_bus_message_read(m, "v", "s", &value)) < 0)
                return r;
            entry = flat(value);
        } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
            return r;
        }
        if ((r = sd_bus_message_exit_container(m)) < 0)
            return r;
    }
    // A negative r left by the loop is an error, not the end of the array.
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0)
        return r;
    int32_t timeout = 0;
    if ((r = sd_bus_message_read(m, "i", &timeout)) < 0)
        return r;
    // A replaces_id that was already handed out is kept, and any other value gets a new id. With 3
    // ids given, replaces 2 gives 2, while replaces 7 or 0 gives 4.
    uint32_t id = (replaces != 0 && replaces <= g_lastId) ? replaces : ++g_lastId;
    std::printf("notify\t%u\t%u\t%s\t%s\t%s\t%s\t%s\n", replaces, id, flat(app).c_str(),
                flat(icon).c_str(), flat(summary).c_str(), flat(body).c_str(), entry.c_str());
    std::fflush(stdout);
    return sd_bus_reply_method_return(m, "u", id);
}

int capabilities(sd_bus_message* m, void*, sd_bus_error*) {
    // 2 is the number of strings in the array that follows.
    return sd_bus_reply_method_return(m, "as", 2, "body", "icon-static");
}

int information(sd_bus_message* m, void*, sd_bus_error*) {
    // Name, vendor, version and spec version, in the order the Notifications spec gives them.
    return sd_bus_reply_method_return(m, "ssss", "notify-listener", "radio-vl tests", "1", "1.2");
}

// Logs any id, whether or not it was handed out here, and replies with no value.
int closeNotice(sd_bus_message* m, void*, sd_bus_error*) {
    uint32_t id = 0;
    int r = sd_bus_message_read(m, "u", &id);
    if (r < 0)
        return r;
    std::printf("close\t%u\n", id);
    std::fflush(stdout);
    return sd_bus_reply_method_return(m, "");
}

// The signatures here must match what each handler reads and replies.
const sd_bus_vtable table[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, 0),
    SD_BUS_METHOD("GetCapabilities", "", "as", capabilities, 0),
    SD_BUS_METHOD("GetServerInformation", "", "ssss", information, 0),
    SD_BUS_METHOD("CloseNotification", "u", "", closeNotice, 0),
    SD_BUS_VTABLE_END,
};

// Monotonic seconds, so a change of the wall clock does not move the deadline.
double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    double duration = 300;
    for (int i = 1; i < argc; ++i) {
        // A value that is not a number reads as 0, so the loop below ends at once.
        if (std::strcmp(argv[i], "--duration") == 0 && i + 1 < argc) {
            duration = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: notify-listener [--duration S]\n");
            return 2;
        }
    }
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });
    sd_bus* bus = nullptr;
    int r = sd_bus_open_user(&bus);
    if (r < 0) {
        std::fprintf(stderr, "notify-listener: no session bus: %s\n", std::strerror(-r));
        return 1;
    }
    // The object is registered before the name is taken, so a call that arrives as soon as the
    // name is owned finds a handler.
    r = sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications",
                                 "org.freedesktop.Notifications", table, nullptr);
    // With flags 0, the request fails if another connection owns the name, and the listener exits
    // with 1.
    if (r >= 0)
        r = sd_bus_request_name(bus, "org.freedesktop.Notifications", 0);
    if (r < 0) {
        std::fprintf(stderr, "notify-listener: %s\n", std::strerror(-r));
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    double end = now() + duration;
    while (!g_stop && now() < end) {
        // A positive result means work was done and more may be queued, so it processes again
        // without waiting.
        r = sd_bus_process(bus, nullptr);
        if (r < 0)
            break;
        if (r == 0)
            sd_bus_wait(bus, 200000); // 0.2 s: a signal or the end is seen soon
    }
    // Flushes pending replies before the connection is closed.
    sd_bus_flush_close_unref(bus);
    return 0;
}
