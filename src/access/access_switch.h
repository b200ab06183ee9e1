// Screen readers: the switch that puts the window on the accessibility bus
// only while an assistive technology listens.
//
// The desktop tells through its session bus: the object /org/a11y/bus of
// org.a11y.Bus (the accessibility bus's launcher) carries the properties
// org.a11y.Status.IsEnabled and ScreenReaderEnabled, which a screen reader
// sets when it starts. The switch reads them, follows their changes and the
// launcher coming and going, and while either is true runs the
// accessibility module: radio-vl-access.so beside the program, loaded with
// dlopen the first time it is needed, which brings ATK, the AT-SPI bridge
// and GLib with it. Until then none of them is in the process, so a desktop
// without a screen reader pays nothing for it. Once loaded the libraries
// stay (GLib's types cannot be unloaded); switched off, the module leaves
// the bus and its loop goes quiet.
//
// It never starts the launcher itself (no bus activation), and
// NO_AT_BRIDGE=1 keeps it off as it keeps GTK programs off. Without a
// session bus it is not started. GUI thread only.
#pragma once

#include "access/access_controls.h"

#include <systemd/sd-bus.h>

#include <memory>

class SessionBus;

class AccessSwitch {
public:
    // Null when there is no session bus (`bus` null) or accessibility is
    // refused by the environment.
    static std::unique_ptr<AccessSwitch> start(const AccessControls& controls,
                                               std::shared_ptr<SessionBus> bus);
    ~AccessSwitch();
    AccessSwitch(const AccessSwitch&) = delete;
    AccessSwitch& operator=(const AccessSwitch&) = delete;

    // The module runs: the window is on the accessibility bus.
    bool on() const { return m_session != nullptr; }

private:
    AccessSwitch(const AccessControls& controls, std::shared_ptr<SessionBus> bus);
    bool watch();
    void ask();
    void heard(bool isEnabled, bool screenReader);
    static void applySoon(void* self);
    void apply();
    bool load();

    static int onStatus(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onChanged(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onOwner(sd_bus_message* m, void* self, sd_bus_error* error);

    AccessControls m_controls;
    std::shared_ptr<SessionBus> m_bus;
    sd_bus_slot* m_changedSlot = nullptr;
    sd_bus_slot* m_ownerSlot = nullptr;
    sd_bus_slot* m_askSlot = nullptr;
    bool m_isEnabled = false;
    bool m_screenReader = false;
    bool m_loadFailed = false; // the module is missing or broken: never tried again
    AccessOpenFn m_open = nullptr;
    AccessCloseFn m_close = nullptr;
    void* m_session = nullptr;
};
