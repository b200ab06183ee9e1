// The accessibility module's session: the window's tree of ATK objects put
// on the accessibility bus by the AT-SPI bridge, as toolkits other than GTK
// do it. ATK learns of the tree through its utility class (the root, the
// toolkit's name, and the event listeners the bridge installs, which are
// emission hooks on the objects' signals); the bridge runs on GLib's
// default context, served from the FLTK loop (GlibLoop).
//
// The events a reader follows come from watching the controls: the focus
// moving and the window's activation (checked once per pass of the loop),
// the channel box's pick, the slider's position and the title box's text,
// each told once the chain that changed it is over, as the window then
// shows it. The labels change without telling: the clock would speak every
// second. What the window shows when the session starts is told once the
// registry has had time to take the application in: a reader ignores what
// an application says before it knows it. GUI thread only.

#include "access/access_controls.h"
#include "access/module/glib_loop.h"
#include "access/module/tree.h"
#include "window/combo_box.h"
#include "window/edit.h"
#include "window/main_form.h"
#include "window/scroll_bar.h"

#include <FL/Fl.H>
#include <atk-bridge.h>
#include <atk/atk.h>

#include <map>
#include <memory>
#include <string>

namespace {

class Session;
Session* g_session = nullptr; // the one session, for ATK's utility class

// The bridge's registration with the accessibility registry and its
// readers' answers take a few round trips on the bus.
constexpr double SettleSeconds = 1.0;

// ---------------------------------------------------------------- ATK's hooks

struct Listener {
    guint signal;
    gulong hook;
};
std::map<guint, Listener> g_listeners;
guint g_nextListener = 1;

// "Toolkit:Type:signal": an emission hook on the type's signal.
guint addGlobalListener(GSignalEmissionHook hook, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3) {
        GType type = g_type_from_name(parts[1]);
        if (type && G_TYPE_IS_INTERFACE(type))
            g_type_default_interface_ref(type); // its signals exist from now on
        else if (type && G_TYPE_IS_CLASSED(type))
            g_type_class_ref(type);
        guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            gulong h = g_signal_add_emission_hook(signal, 0, hook, g_strdup(eventType), g_free);
            id = g_nextListener++;
            g_listeners[id] = {signal, h};
        }
    }
    g_strfreev(parts);
    return id;
}

void removeGlobalListener(guint id) {
    auto it = g_listeners.find(id);
    if (it == g_listeners.end())
        return;
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    g_listeners.erase(it);
}

AtkObject* getRoot();

const gchar* toolkitName() {
    return "FLTK";
}

const gchar* toolkitVersion() {
    return "1.3";
}

void setUpAtk() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // The types the bridge names in its listeners.
    for (GType t : {ATK_TYPE_OBJECT, ATK_TYPE_WINDOW, ATK_TYPE_COMPONENT, ATK_TYPE_ACTION,
                    ATK_TYPE_SELECTION, ATK_TYPE_VALUE, ATK_TYPE_TEXT})
        g_type_ensure(t);
    auto* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = getRoot;
    util->get_toolkit_name = toolkitName;
    util->get_toolkit_version = toolkitVersion;
    util->add_global_event_listener = addGlobalListener;
    util->remove_global_event_listener = removeGlobalListener;
}

// ---------------------------------------------------------------- Session

class Session {
public:
    explicit Session(const AccessControls& controls) : m_tree(controls) {
        const AccessControls& c = m_tree.controls();
        c.channels->setWatcher([this](ControlChange) { changed(); }, this);
        c.volume->setWatcher([this](ControlChange) { changed(); }, this);
        c.title->setWatcher([this](ControlChange) { changed(); }, this);
        // What the events compare with: what is shown now.
        m_channel = c.channels->currentIndex();
        m_channelName = c.channels->fieldText();
        m_volume = c.volume->currentPosition();
        m_title = c.title->currentText();
    }

    ~Session() {
        Fl::remove_timeout(startChecks, this);
        Fl::remove_check(check, this);
        Fl::remove_timeout(tellSoon, this);
        const AccessControls& c = m_tree.controls();
        c.channels->setWatcher(nullptr, this);
        c.volume->setWatcher(nullptr, this);
        c.title->setWatcher(nullptr, this);
    }

    AtkObject* root() const { return m_tree.root(); }

    bool start() {
        m_loop = std::make_unique<GlibLoop>();
        if (atk_bridge_adaptor_init(nullptr, nullptr) != 0)
            return false;
        m_bridge = true;
        // The focus and the window's activation, checked at every pass of
        // the loop once the application is known: a window already active
        // is then told as it is.
        Fl::add_timeout(SettleSeconds, startChecks, this);
        m_loop->poke();
        return true;
    }

    void stop() {
        Fl::remove_timeout(startChecks, this);
        Fl::remove_check(check, this);
        if (m_bridge)
            atk_bridge_adaptor_cleanup();
        m_bridge = false;
        m_loop.reset();
    }

private:
    void changed() {
        // A chain may change a control more than once (the title box gets
        // the raw tag, then the cleaned title): the reader hears what the
        // window shows once the chain is over.
        Fl::remove_timeout(tellSoon, this);
        Fl::add_timeout(0.0, tellSoon, this);
    }

    static void tellSoon(void* self) { static_cast<Session*>(self)->tell(); }

    void tell() {
        const AccessControls& c = m_tree.controls();
        int channel = c.channels->currentIndex();
        std::string channelName = c.channels->fieldText();
        if (channel != m_channel || channelName != m_channelName) {
            Node* list = m_tree.combo()->children.front();
            auto item = [list](int i) {
                return i >= 0 && i < static_cast<int>(list->children.size())
                           ? list->children[static_cast<size_t>(i)]->atk
                           : nullptr;
            };
            if (AtkObject* old = item(m_channel); old && m_channel != channel)
                atk_object_notify_state_change(old, ATK_STATE_SELECTED, FALSE);
            if (AtkObject* now = item(channel); now && m_channel != channel)
                atk_object_notify_state_change(now, ATK_STATE_SELECTED, TRUE);
            m_channel = channel;
            m_channelName = channelName;
            g_object_notify(G_OBJECT(m_tree.combo()->atk), "accessible-name");
            g_signal_emit_by_name(m_tree.combo()->atk, "selection-changed");
        }
        int volume = c.volume->currentPosition();
        if (volume != m_volume) {
            m_volume = volume;
            g_object_notify(G_OBJECT(m_tree.slider()->atk), "accessible-value");
        }
        std::string title = c.title->currentText();
        if (title != m_title) {
            AtkObject* box = m_tree.title()->atk;
            auto chars = [](const std::string& s) {
                return static_cast<gint>(g_utf8_strlen(s.c_str(), -1));
            };
            if (!m_title.empty())
                g_signal_emit_by_name(box, "text-remove", 0, chars(m_title), m_title.c_str());
            m_title = title;
            if (!title.empty()) {
                g_signal_emit_by_name(box, "text-insert", 0, chars(title), title.c_str());
                // Readers that speak no live region speak a notice that
                // shows: its name first, so that they read the new one.
                AtkObject* news = m_tree.news()->atk;
                g_object_notify(G_OBJECT(news), "accessible-name");
                atk_object_notify_state_change(news, ATK_STATE_SHOWING, TRUE);
            }
        }
        m_loop->poke();
    }

    static void startChecks(void* self) { Fl::add_check(check, self); }

    static void check(void* self) { static_cast<Session*>(self)->checkFocus(); }

    void checkFocus() {
        const AccessControls& c = m_tree.controls();
        bool active = windowActive(c);
        Node* focus = active ? m_tree.focusNode(Fl::focus()) : nullptr;
        if (active == m_active && focus == m_focus)
            return;
        AtkObject* frame = m_tree.frame()->atk;
        if (m_focus && m_focus != focus)
            atk_object_notify_state_change(m_focus->atk, ATK_STATE_FOCUSED, FALSE);
        if (active != m_active) {
            atk_object_notify_state_change(frame, ATK_STATE_ACTIVE, active);
            g_signal_emit_by_name(frame, active ? "activate" : "deactivate");
        }
        if (focus && (focus != m_focus || active != m_active)) {
            atk_object_notify_state_change(focus->atk, ATK_STATE_FOCUSED, TRUE);
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            atk_focus_tracker_notify(focus->atk);
            G_GNUC_END_IGNORE_DEPRECATIONS
        }
        m_active = active;
        m_focus = focus;
        m_loop->poke();
    }

    Tree m_tree;
    std::unique_ptr<GlibLoop> m_loop;
    bool m_bridge = false;
    bool m_active = false;
    Node* m_focus = nullptr;
    int m_channel = -1;
    std::string m_channelName;
    int m_volume = 0;
    std::string m_title;
};

AtkObject* getRoot() {
    return g_session ? g_session->root() : nullptr;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void*
radio_vl_access_open(const AccessControls* controls) {
    if (g_session || !controls || !controls->window || !controls->volume ||
        !controls->volumeNumber || !controls->start || !controls->stop || !controls->title ||
        !controls->spectrum || !controls->help || !controls->clock || !controls->channels ||
        !controls->search)
        return nullptr;
    setUpAtk();
    auto* session = new Session(*controls);
    g_session = session;
    if (!session->start()) {
        session->stop();
        g_session = nullptr;
        delete session;
        return nullptr;
    }
    return session;
}

extern "C" __attribute__((visibility("default"))) void radio_vl_access_close(void* handle) {
    auto* session = static_cast<Session*>(handle);
    if (!session || session != g_session)
        return;
    session->stop();
    g_session = nullptr;
    delete session;
}
