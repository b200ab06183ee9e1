#include "desktop/media_remote.h"

#include "program_info.h"

#include "desktop/icon_file.h"
#include "desktop/session_bus.h"
#include "desktop/title_notifier.h"
#include "platform/ui/message_box.h"
#include "window/button.h"
#include "window/combo_box.h"
#include "window/edit.h"
#include "window/main_form.h"
#include "window/scroll_bar.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* RootInterface = "org.mpris.MediaPlayer2";
constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* BusName = "org.mpris.MediaPlayer2.radio_vl";
constexpr size_t MaxWaitingPresses = 64; // a flood of calls beyond this is dropped

int appendEntry(sd_bus_message* m, const char* key, const char* type, const void* value) {
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0)
        r = sd_bus_message_append(m, "s", key);
    if (r >= 0)
        r = sd_bus_message_open_container(m, 'v', type);
    if (r >= 0)
        r = sd_bus_message_append_basic(m, type[0], value);
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    return r;
}

} // namespace

// The D-Bus side: method handlers and property getters, each with the
// remote as its user data.
struct MprisTables {
    static MediaRemote* self(void* user) { return static_cast<MediaRemote*>(user); }

    // Each command is pressed from the loop; the caller gets its answer now.
    template <MediaRemote::Command C>
    static int command(sd_bus_message* m, void* u, sd_bus_error*) {
        self(u)->queue(C);
        return sd_bus_reply_method_return(m, "");
    }
    // A live stream cannot seek; CanSeek says so, and the calls do nothing.
    static int ignore(sd_bus_message* m, void*, sd_bus_error*) {
        return sd_bus_reply_method_return(m, "");
    }
    static int openUri(sd_bus_message*, void*, sd_bus_error* error) {
        return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED,
                                "Радио VL plays its own channels only");
    }

    static int yes(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                   sd_bus_error*) {
        return sd_bus_message_append(reply, "b", 1);
    }
    static int no(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
        return sd_bus_message_append(reply, "b", 0);
    }
    static int identity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                        void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", kProgramName);
    }
    static int desktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                            void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", "radio-vl");
    }
    static int noStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                         void*, sd_bus_error*) {
        return sd_bus_message_append(reply, "as", 0);
    }
    static int one(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                   sd_bus_error*) {
        return sd_bus_message_append(reply, "d", 1.0);
    }
    static int zero(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                    sd_bus_error*) {
        return sd_bus_message_append(reply, "x", int64_t(0));
    }
    static int status(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                      void* u, sd_bus_error*) {
        return sd_bus_message_append(reply, "s", self(u)->state().playing ? "Playing" : "Stopped");
    }
    static int volume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                      void* u, sd_bus_error*) {
        return sd_bus_message_append(reply, "d", self(u)->state().volume / 100.0);
    }
    static int setVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value,
                         void* u, sd_bus_error*) {
        double v = 0;
        int r = sd_bus_message_read(value, "d", &v);
        if (r < 0)
            return r;
        if (!std::isfinite(v))
            return -EINVAL;
        // The slider's 0..100; MPRIS allows more than 1.0, the slider does not.
        self(u)->queue(MediaRemote::Command::Volume,
                       int(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 100)));
        return 0;
    }
    static int metadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* m, void* u,
                        sd_bus_error*) {
        MediaRemote* remote = self(u);
        MediaRemote::State s = remote->state();
        std::string track = std::string(ObjectPath) + "/Track/" + std::to_string(remote->m_track);
        int r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0)
            r = appendEntry(m, "mpris:trackid", "o", track.c_str());
        if (r >= 0)
            r = appendEntry(m, "xesam:title", "s", s.title.c_str());
        if (r >= 0)
            r = appendEntry(m, "xesam:album", "s", s.channel.c_str());
        if (r >= 0) { // xesam:artist is a list
            r = sd_bus_message_open_container(m, 'e', "sv");
            if (r >= 0)
                r = sd_bus_message_append(m, "sv", "xesam:artist", "as", 1, s.channel.c_str());
            if (r >= 0)
                r = sd_bus_message_close_container(m);
        }
        if (r >= 0 && !remote->m_iconUri.empty())
            r = appendEntry(m, "mpris:artUrl", "s", remote->m_iconUri.c_str());
        if (r >= 0)
            r = sd_bus_message_close_container(m);
        return r;
    }

    static const sd_bus_vtable root[];
    static const sd_bus_vtable player[];
};

using Cmd = MediaRemote::Command;

#define RVL_CONST SD_BUS_VTABLE_PROPERTY_CONST
#define RVL_CHANGES SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE

const sd_bus_vtable MprisTables::root[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", command<Cmd::Raise>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", command<Cmd::Quit>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", yes, 0, RVL_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", yes, 0, RVL_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", no, 0, RVL_CONST),
    SD_BUS_PROPERTY("Identity", "s", identity, 0, RVL_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", desktopEntry, 0, RVL_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", noStrings, 0, RVL_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", noStrings, 0, RVL_CONST),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable MprisTables::player[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", command<Cmd::Next>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", command<Cmd::Previous>, SD_BUS_VTABLE_UNPRIVILEGED),
    // A radio has no pause: Pause is Stop.
    SD_BUS_METHOD("Pause", "", "", command<Cmd::Stop>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", command<Cmd::PlayPause>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", command<Cmd::Stop>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", command<Cmd::Play>, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", ignore, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", ignore, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", openUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", status, 0, RVL_CHANGES),
    SD_BUS_PROPERTY("Rate", "d", one, 0, RVL_CONST),
    SD_BUS_PROPERTY("MinimumRate", "d", one, 0, RVL_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", one, 0, RVL_CONST),
    SD_BUS_PROPERTY("Metadata", "a{sv}", metadata, 0, RVL_CHANGES),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", volume, setVolume, 0,
                             RVL_CHANGES | SD_BUS_VTABLE_UNPRIVILEGED),
    // A position is not kept: Position is not announced when it changes.
    SD_BUS_PROPERTY("Position", "x", zero, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("CanGoNext", "b", yes, 0, RVL_CONST),
    SD_BUS_PROPERTY("CanGoPrevious", "b", yes, 0, RVL_CONST),
    SD_BUS_PROPERTY("CanPlay", "b", yes, 0, RVL_CONST),
    SD_BUS_PROPERTY("CanPause", "b", yes, 0, RVL_CONST),
    SD_BUS_PROPERTY("CanSeek", "b", no, 0, RVL_CONST),
    SD_BUS_PROPERTY("CanControl", "b", yes, 0, RVL_CONST),
    SD_BUS_VTABLE_END,
};

std::unique_ptr<MediaRemote> MediaRemote::start(const RemoteControls& controls,
                                                std::shared_ptr<SessionBus> bus) {
    if (!bus || !controls.window || !controls.start || !controls.stop || !controls.channels ||
        !controls.title || !controls.volume)
        return nullptr;
    std::unique_ptr<MediaRemote> remote(new MediaRemote(std::move(bus), controls));
    if (!remote->publish())
        return nullptr;
    return remote;
}

MediaRemote::MediaRemote(std::shared_ptr<SessionBus> bus, const RemoteControls& controls)
    : m_bus(std::move(bus)), m_controls(controls) {
    m_iconUri = iconFileUri();
    m_notifier = std::make_unique<TitleNotifier>(*m_bus, m_iconUri);
}

MediaRemote::~MediaRemote() {
    Fl::remove_timeout(runQueued, this);
    Fl::remove_timeout(announceSoon, this);
    setMessageBoxWatcher(nullptr);
    for (THIWin* c :
         std::initializer_list<THIWin*>{m_controls.start, m_controls.stop, m_controls.channels,
                                        m_controls.title, m_controls.volume})
        c->setWatcher(nullptr, this);
    // Off the bus first: the notifier's last words serve the bus, and no
    // call may reach the remote then.
    sd_bus_slot_unref(m_playerSlot);
    sd_bus_slot_unref(m_rootSlot);
    m_notifier.reset();
}

bool MediaRemote::publish() {
    sd_bus* bus = m_bus->bus();
    if (sd_bus_add_object_vtable(bus, &m_rootSlot, ObjectPath, RootInterface, MprisTables::root,
                                 this) < 0 ||
        sd_bus_add_object_vtable(bus, &m_playerSlot, ObjectPath, PlayerInterface,
                                 MprisTables::player, this) < 0)
        return false;
    m_shown = state();
    m_playing = false;
    m_noStream = false;
    watchControls();
    // The name comes last: clients look at the player once it appears.
    m_bus->requestName(BusName, [](const std::string&) {});
    m_bus->flush();
    return true;
}

void MediaRemote::watchControls() {
    m_controls.start->setWatcher(
        [this](ControlChange c) {
            if (c == ControlChange::Pressed)
                onControl(m_controls.start, false);
        },
        this);
    m_controls.stop->setWatcher(
        [this](ControlChange c) {
            if (c == ControlChange::Pressed)
                onControl(m_controls.stop, false);
        },
        this);
    m_controls.channels->setWatcher(
        [this](ControlChange c) { onControl(nullptr, c == ControlChange::Pressed); }, this);
    m_controls.title->setWatcher(
        [this](ControlChange) {
            // The title start-up shows comes before the window does, which
            // opens a moment later: it is not told.
            Fl_Double_Window* w = m_controls.window->window();
            if (!w || !w->shown())
                m_startupTitle = m_controls.title->currentText();
            onControl(nullptr, false);
        },
        this);
    m_controls.volume->setWatcher([this](ControlChange) { onControl(nullptr, false); }, this);
    // The one error box the player shows is a stream that could not be
    // opened: nothing plays, and Start plays nothing until a channel opens.
    setMessageBoxWatcher([this](BoxIcon icon) {
        if (icon != BoxIcon::Error)
            return;
        m_noStream = true;
        m_playing = false;
        announceAfterChain();
    });
}

MediaRemote::State MediaRemote::state() const {
    State s;
    s.title = m_controls.title->currentText();
    s.channel = m_controls.channels->fieldText();
    s.volume = m_controls.volume->currentPosition();
    s.playing = m_playing;
    return s;
}

void MediaRemote::onControl(THIButton* pressed, bool picked) {
    // A pick in the channel box opens and plays the channel picked; a click
    // on Start plays the stream that is open, if one is; Stop stops it.
    if (picked) {
        m_noStream = false;
        m_playing = true;
    } else if (pressed == m_controls.start) {
        m_playing = !m_noStream;
    } else if (pressed == m_controls.stop) {
        m_playing = false;
    }
    announceAfterChain();
}

void MediaRemote::announceAfterChain() {
    // A chain may change a control more than once (the title box gets the
    // raw tag, then the cleaned title): what the window shows is what it
    // holds when the chain is over, so the bus hears of it from the loop.
    Fl::remove_timeout(announceSoon, this);
    Fl::add_timeout(0.0, announceSoon, this);
}

void MediaRemote::announceSoon(void* self) {
    static_cast<MediaRemote*>(self)->announce();
}

void MediaRemote::announce() {
    State now = state();
    std::vector<const char*> changed;
    bool newTitle = now.title != m_shown.title;
    if (newTitle || now.channel != m_shown.channel) {
        ++m_track;
        changed.push_back("Metadata");
    }
    if (now.playing != m_shown.playing)
        changed.push_back("PlaybackStatus");
    if (now.volume != m_shown.volume)
        changed.push_back("Volume");
    m_shown = now;
    if (changed.empty() || !m_bus->alive())
        return;
    changed.push_back(nullptr);
    sd_bus_emit_properties_changed_strv(m_bus->bus(), ObjectPath, PlayerInterface,
                                        const_cast<char**>(changed.data()));
    // A title already shown, the one start-up showed, an empty box, or a
    // window in sight: no notice.
    if (newTitle && !now.title.empty() && now.title != m_startupTitle && !windowActive())
        m_notifier->notify(now.title, now.channel);
    if (newTitle)
        m_startupTitle.clear();
    m_bus->flush();
}

bool MediaRemote::windowActive() const {
    // FLTK keeps a focus widget only while one of the program's windows
    // has the desktop's focus; a minimised window, or one behind another,
    // has none.
    Fl_Double_Window* w = m_controls.window->window();
    Fl_Widget* focus = Fl::focus();
    return w && w->shown() && w->visible() && focus && focus->top_window() == w;
}

void MediaRemote::queue(Command command, int volume) {
    if (m_presses.size() >= MaxWaitingPresses)
        return;
    m_presses.push_back({command, volume});
    Fl::remove_timeout(runQueued, this);
    Fl::add_timeout(0.0, runQueued, this);
}

void MediaRemote::runQueued(void* self) {
    auto* remote = static_cast<MediaRemote*>(self);
    // One press per pass of the loop, as clicks come: what a press starts
    // (a channel pick's delivery) runs before the next press.
    if (remote->m_presses.empty())
        return;
    Press p = remote->m_presses.front();
    remote->m_presses.pop_front();
    if (!remote->m_presses.empty())
        Fl::add_timeout(0.0, runQueued, self);
    remote->run(p.command, p.volume);
}

void MediaRemote::run(Command command, int volume) {
    Fl_Double_Window* w = m_controls.window->window();
    // Quit ends the program as a logout does, whatever holds the window: a
    // box still open closes, then the close steps run.
    if (command == Command::Quit) {
        if (w)
            m_controls.window->closeBySystem();
        return;
    }
    // While a message box holds the window, a hand cannot reach the controls.
    if (!w || Fl::modal())
        return;
    int count = static_cast<int>(m_controls.channels->itemTexts().size());
    int current = m_controls.channels->currentIndex();
    switch (command) {
    case Command::Play:
        m_controls.start->press();
        break;
    case Command::Stop:
        m_controls.stop->press();
        break;
    case Command::PlayPause:
        (m_playing ? m_controls.stop : m_controls.start)->press();
        break;
    case Command::Next:
        if (count > 0)
            m_controls.channels->picked(current < 0 ? 0 : (current + 1) % count);
        break;
    case Command::Previous:
        if (count > 0)
            m_controls.channels->picked(current <= 0 ? count - 1 : current - 1);
        break;
    case Command::Volume:
        // Released at the place, as a dragged thumb is.
        if (volume != m_controls.volume->currentPosition()) {
            m_controls.volume->notify(ScrollCode::ThumbPosition, volume);
            m_controls.volume->notify(ScrollCode::EndScroll);
        }
        break;
    case Command::Raise:
        if (w->shown())
            w->show(); // shows a minimised window again and raises it
        break;
    case Command::Quit:
        break; // above
    }
}
