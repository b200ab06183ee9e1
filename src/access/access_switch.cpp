/*
 * Follows the accessibility launcher's two status flags over the session bus and opens or closes
 * the accessibility module to match. watch adds two signal matches (property changes, launcher
 * owner changes) and sends the first GetAll through ask. Every answer ends in heard, which stores
 * the flags in m_isEnabled and m_screenReader and schedules apply from the FLTK loop. apply opens
 * or closes the module's session, loading the module through load the first time it is wanted.
 */
#include "access/access_switch.h"

#include "desktop/session_bus.h"

#include <FL/Fl.H>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* LauncherName = "org.a11y.Bus";
constexpr const char* LauncherPath = "/org/a11y/bus";
constexpr const char* StatusInterface = "org.a11y.Status";
constexpr const char* ModuleFile = "radio-vl-access.so";

// Reads the entries of an a{sv} this far into `m`: the two flags, each
// left as it is when the entry is not there.
int readFlags(sd_bus_message* m, bool& isEnabled, bool& screenReader) {
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0)
        return r;
    // Entering an entry returns 0 at the end of the array and a negative value on error; each
    // positive result is one name/value pair.
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* name = nullptr;
        if ((r = sd_bus_message_read(m, "s", &name)) < 0)
            return r;
        // Other names, and a flag whose variant does not enter as a boolean, have their whole
        // variant skipped.
        bool* flag = std::strcmp(name, "IsEnabled") == 0             ? &isEnabled
                     : std::strcmp(name, "ScreenReaderEnabled") == 0 ? &screenReader
                                                                     : nullptr;
        if (flag && sd_bus_message_enter_container(m, 'v', "b") > 0) {
            int value = 0;
            if ((r = sd_bus_message_read(m, "b", &value)) < 0)
                return r;
            *flag = value != 0;
            r = sd_bus_message_exit_container(m);
        } else {
            r = sd_bus_message_skip(m, "v");
        }
        // Closes the dict entry once its value has been read or skipped.
        if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0)
            return r;
    }
    // The loop ended on an error from entering an entry, not at the array's end.
    if (r < 0)
        return r;
    return sd_bus_message_exit_container(m);
}

// The folder the program runs from.
std::string programFolder() {
    char path[4096];
    // readlink adds no terminating NUL, so the path is built from its length n. On failure the
    // folder is empty, and the candidates in load start at "/".
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    // For example, "/usr/bin/radio-vl" gives "/usr/bin".
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

} // namespace

std::unique_ptr<AccessSwitch> AccessSwitch::start(const AccessControls& controls,
                                                  std::shared_ptr<SessionBus> bus) {
    if (!bus || !bus->alive() || !controls.window)
        return nullptr;
    const char* refused = std::getenv("NO_AT_BRIDGE");
    // Only the exact value "1" refuses; "0" or "yes" lets the switch start.
    if (refused && std::strcmp(refused, "1") == 0)
        return nullptr;
    std::unique_ptr<AccessSwitch> s(new AccessSwitch(controls, std::move(bus)));
    // When a match cannot be added, the switch is destroyed here and its destructor drops
    // whichever slot was set.
    if (!s->watch())
        return nullptr;
    return s;
}

AccessSwitch::AccessSwitch(const AccessControls& controls, std::shared_ptr<SessionBus> bus)
    : m_controls(controls), m_bus(std::move(bus)) {}

AccessSwitch::~AccessSwitch() {
    // The pending apply goes first, so it cannot run on a destroyed switch.
    Fl::remove_timeout(applySoon, this);
    if (m_session)
        m_close(m_session);
    sd_bus_slot_unref(m_askSlot);
    sd_bus_slot_unref(m_ownerSlot);
    sd_bus_slot_unref(m_changedSlot);
}

bool AccessSwitch::watch() {
    sd_bus* bus = m_bus->bus();
    std::string changed = std::string("type='signal',sender='") + LauncherName + "',path='" +
                          LauncherPath +
                          "',interface='org.freedesktop.DBus.Properties',"
                          "member='PropertiesChanged',arg0='" +
                          StatusInterface + "'";
    std::string owner = std::string("type='signal',sender='org.freedesktop.DBus',"
                                    "interface='org.freedesktop.DBus',"
                                    "member='NameOwnerChanged',arg0='") +
                        LauncherName + "'";
    // arg0 limits the first match to the Status interface's changes and the second to the
    // launcher's name.
    if (sd_bus_add_match_async(bus, &m_changedSlot, changed.c_str(), onChanged, nullptr, this) <
            0 ||
        sd_bus_add_match_async(bus, &m_ownerSlot, owner.c_str(), onOwner, nullptr, this) < 0)
        return false;
    ask();
    // Sends the queued matches and the GetAll now, without waiting for the loop's next bus pass.
    m_bus->flush();
    return true;
}

void AccessSwitch::ask() {
    // The launcher is asked only when it runs: the player never starts it.
    sd_bus* bus = m_bus->bus();
    sd_bus_message* call = nullptr;
    // Dropping the old slot cancels a GetAll still on its way, so only the latest answer reaches
    // onStatus.
    m_askSlot = sd_bus_slot_unref(m_askSlot);
    if (sd_bus_message_new_method_call(bus, &call, LauncherName, LauncherPath,
                                       "org.freedesktop.DBus.Properties", "GetAll") >= 0 &&
        sd_bus_message_set_auto_start(call, 0) >= 0 &&
        sd_bus_message_append(call, "s", StatusInterface) >= 0)
        sd_bus_call_async(bus, &m_askSlot, call, onStatus, this, 0);
    sd_bus_message_unref(call);
}

int AccessSwitch::onStatus(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* s = static_cast<AccessSwitch*>(self);
    bool isEnabled = false, screenReader = false;
    // No launcher, or one that does not answer: nobody listens.
    bool known = !sd_bus_message_is_method_error(reply, nullptr) &&
                 readFlags(reply, isEnabled, screenReader) >= 0;
    // An error reply or an unreadable one turns both flags off.
    s->heard(known && isEnabled, known && screenReader);
    return 0;
}

int AccessSwitch::onChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* s = static_cast<AccessSwitch*>(self);
    // Starting from the stored flags keeps the one a change does not name: with both on, a change
    // of IsEnabled alone to false leaves ScreenReaderEnabled on.
    bool isEnabled = s->m_isEnabled, screenReader = s->m_screenReader;
    // Skips arg0, the interface name, which the match has already fixed.
    if (sd_bus_message_skip(m, "s") < 0 || readFlags(m, isEnabled, screenReader) < 0) {
        s->ask(); // what changed could not be read: ask for it all
        return 0;
    }
    s->heard(isEnabled, screenReader);
    return 0;
}

int AccessSwitch::onOwner(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* s = static_cast<AccessSwitch*>(self);
    const char *name = nullptr, *before = nullptr, *after = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0)
        return 0;
    // A non-empty new owner means the launcher has appeared; an empty one means it has left the
    // bus.
    if (after && *after)
        s->ask(); // a launcher came: what does it say?
    else
        s->heard(false, false); // it went, and the bus with it
    return 0;
}

void AccessSwitch::heard(bool isEnabled, bool screenReader) {
    m_isEnabled = isEnabled;
    m_screenReader = screenReader;
    // Outside the bus's own handling: the module's start asks the bus
    // things of its own.
    Fl::remove_timeout(applySoon, this);
    // Several answers in one pass of the loop lead to a single apply, which uses the last flags
    // heard.
    Fl::add_timeout(0.0, applySoon, this);
}

void AccessSwitch::applySoon(void* self) {
    static_cast<AccessSwitch*>(self)->apply();
}

void AccessSwitch::apply() {
    bool wanted = m_isEnabled || m_screenReader;
    if (wanted && !m_session) {
        // If loading fails or the module returns no session, m_session stays null and later
        // answers try again. After a failed load, load returns false at once.
        if (load())
            m_session = m_open(&m_controls);
    } else if (!wanted && m_session) {
        m_close(m_session);
        m_session = nullptr;
    }
}

bool AccessSwitch::load() {
    if (m_open)
        return true;
    if (m_loadFailed)
        return false;
    // Beside the program in the build, in lib/radio-vl once installed.
    std::string folder = programFolder();
    // The build location is tried first, then the installed one.
    for (const std::string& path :
         {folder + "/" + ModuleFile, folder + "/../lib/radio-vl/" + ModuleFile}) {
        if (access(path.c_str(), R_OK) != 0)
            continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        auto open = reinterpret_cast<AccessOpenFn>(dlsym(module, kAccessOpenName));
        auto close = reinterpret_cast<AccessCloseFn>(dlsym(module, kAccessCloseName));
        if (open && close) {
            m_open = open;
            m_close = close;
            return true; // never closed: the libraries it brought stay
        }
    }
    // Reached when neither candidate gave both entry points.
    m_loadFailed = true;
    return false;
}
