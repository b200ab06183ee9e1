// The accessibility module's session: the window's tree of ATK objects put
// on the accessibility bus by the AT-SPI bridge, as toolkits other than GTK
// do it. ATK learns of the tree through its utility class (the root, the
// toolkit's name, and the event listeners the bridge installs, which are
// emission hooks on the objects' signals); the bridge runs on GLib's
// default context, served from the FLTK loop (GlibLoop).
//
// The events a reader follows come from watching the controls and the
// message boxes: a box opening or closing, the focus moving and a window's
// activation (checked once per pass of the loop, a box's loop too), the
// channel box's pick, the slider's position and the title box's text, each
// told once the chain that changed it is over, as the window then shows it.
// The labels change without telling: the clock would speak every second.
// What the window shows when the session starts is told once the
// accessibility registry lists the application among its children and the
// bridge has put in the listeners its readers asked for, which it learns
// from the registry after that: a reader ignores what an application says
// before the registry has taken it in, and the bridge drops what no
// listener has asked for yet. GUI thread only.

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
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <cstring>

#include <map>
#include <memory>
#include <string>

namespace {

class Session;
Session* g_session = nullptr; // the one session, for ATK's utility class

// The registry is asked again this long after an answer that does not list
// the application yet, at most this many times; then the events start
// anyway.
constexpr double RegistryAskAgainSeconds = 0.05;
constexpr int RegistryAsks = 100;
constexpr int RegistryAnswerMs = 5000;

// ---------------------------------------------------------------- ATK's hooks

void listenerAdded();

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
            listenerAdded();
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
        stopAskingRegistry();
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
        // The boxes, the focus and the windows' activation, checked at every
        // pass of the loop; told once the registry lists the application
        // and the bridge listens (until then the boxes come and go in the
        // tree without a word): a window already active is then told as it
        // is. The bridge's registration waits on the context at a higher
        // priority than an idle source, so the first question follows it on
        // the bus, and the registry answers in turn.
        Fl::add_check(check, this);
        m_bus = atspi_get_a11y_bus();
        m_asking = g_idle_add(askRegistrySoon, this);
        m_loop->poke();
        return true;
    }

    void stop() {
        stopAskingRegistry();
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

    // ------------------------------------------------ the registry's answer

    static gboolean askRegistrySoon(gpointer self) {
        auto* s = static_cast<Session*>(self);
        s->m_asking = 0;
        s->askRegistry();
        return G_SOURCE_REMOVE;
    }

    static void askRegistryAgain(void* self) { static_cast<Session*>(self)->askRegistry(); }

    // Is the application among the registry's children?
    void askRegistry() {
        DBusMessage* call =
            m_bus ? dbus_message_new_method_call("org.a11y.atspi.Registry",
                                                 "/org/a11y/atspi/accessible/root",
                                                 "org.a11y.atspi.Accessible", "GetChildren")
                  : nullptr;
        if (!call || !dbus_connection_send_with_reply(m_bus, call, &m_pending, RegistryAnswerMs) ||
            !m_pending || !dbus_pending_call_set_notify(m_pending, heardRegistry, this, nullptr)) {
            if (call)
                dbus_message_unref(call);
            startTelling(); // no way to ask: as good as no registry
            return;
        }
        dbus_message_unref(call);
        ++m_asked;
    }

    static void heardRegistry(DBusPendingCall* pending, void* self) {
        auto* s = static_cast<Session*>(self);
        DBusMessage* reply = dbus_pending_call_steal_reply(pending);
        dbus_pending_call_unref(pending);
        s->m_pending = nullptr;
        bool listed = reply && s->listedIn(reply);
        bool answered = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        if (reply)
            dbus_message_unref(reply);
        // A registry that cannot answer cannot take the application in
        // either: nothing to wait for.
        if (!answered || s->m_asked >= RegistryAsks) {
            s->startTelling();
        } else if (listed) {
            s->m_listed = true;
            s->listening();
        } else {
            Fl::add_timeout(RegistryAskAgainSeconds, askRegistryAgain, s);
        }
    }

public:
    // The bridge has put in a listener; the rest of its batch follows in
    // the same call, so the checks start from the loop's next pass.
    void listening() {
        if (m_listed && !g_listeners.empty() && !m_telling) {
            Fl::remove_timeout(startTellingSoon, this);
            Fl::add_timeout(0.0, startTellingSoon, this);
        }
    }

private:
    static void startTellingSoon(void* self) { static_cast<Session*>(self)->startTelling(); }

    // The children (a(so)): is one of them this application's root?
    bool listedIn(DBusMessage* reply) const {
        const char* self = dbus_bus_get_unique_name(m_bus);
        DBusMessageIter it, list, child;
        if (!self || !dbus_message_has_signature(reply, "a(so)") ||
            !dbus_message_iter_init(reply, &it))
            return false;
        for (dbus_message_iter_recurse(&it, &list);
             dbus_message_iter_get_arg_type(&list) == DBUS_TYPE_STRUCT;
             dbus_message_iter_next(&list)) {
            const char* name = nullptr;
            dbus_message_iter_recurse(&list, &child);
            dbus_message_iter_get_basic(&child, &name);
            if (name && std::strcmp(name, self) == 0)
                return true;
        }
        return false;
    }

    void stopAskingRegistry() {
        if (m_asking)
            g_source_remove(m_asking);
        m_asking = 0;
        Fl::remove_timeout(askRegistryAgain, this);
        Fl::remove_timeout(startTellingSoon, this);
        if (m_pending) {
            dbus_pending_call_cancel(m_pending);
            dbus_pending_call_unref(m_pending);
            m_pending = nullptr;
        }
    }

    void startTelling() {
        if (m_telling)
            return;
        m_telling = true;
        m_loop->poke(); // a pass of the loop, and so a check, soon
    }

    // ------------------------------------------------ boxes, windows, focus

    static void check(void* self) { static_cast<Session*>(self)->checkFocus(); }

    void checkFocus() {
        AtkObject* root = m_tree.root();
        std::vector<Node*> opened = m_tree.addOpenBoxes();
        for (Node* box : opened) {
            if (!m_telling)
                break;
            g_signal_emit_by_name(root, "children-changed::add", box->index, box->atk);
            g_signal_emit_by_name(box->atk, "create");
        }
        std::vector<Node*> closed = m_tree.closedBoxes();
        if (!m_telling) {
            for (Node* box : closed)
                m_tree.removeBox(box);
            return;
        }
        // The window with the desktop's focus (FLTK keeps a focus widget
        // only while it has), and the control it focuses.
        Node* active = m_tree.windowNode(Fl::focus());
        if (active == m_tree.frame() && !windowActive(m_tree.controls()))
            active = nullptr;
        Node* focus = active ? m_tree.focusNode(Fl::focus()) : nullptr;
        if (opened.empty() && closed.empty() && active == m_active && focus == m_focus)
            return;
        if (m_focus && m_focus != focus)
            atk_object_notify_state_change(m_focus->atk, ATK_STATE_FOCUSED, FALSE);
        if (m_active && m_active != active) {
            atk_object_notify_state_change(m_active->atk, ATK_STATE_ACTIVE, FALSE);
            g_signal_emit_by_name(m_active->atk, "deactivate");
        }
        for (Node* box : closed) {
            g_signal_emit_by_name(box->atk, "destroy");
            g_signal_emit_by_name(root, "children-changed::remove", box->index, box->atk);
            if (m_focus && m_focus->parent == box)
                m_focus = nullptr;
            if (m_active == box)
                m_active = nullptr;
            m_tree.removeBox(box);
        }
        if (active && active != m_active) {
            atk_object_notify_state_change(active->atk, ATK_STATE_ACTIVE, TRUE);
            g_signal_emit_by_name(active->atk, "activate");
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
    DBusConnection* m_bus = nullptr;      // the bridge's, to the registry
    guint m_asking = 0;                   // the first question, waiting for the loop
    DBusPendingCall* m_pending = nullptr; // a question on its way
    int m_asked = 0;
    bool m_listed = false;    // among the registry's children
    bool m_telling = false;   // the checks tell what they find
    Node* m_active = nullptr; // the frame or a box: the window with the desktop's focus
    Node* m_focus = nullptr;
    int m_channel = -1;
    std::string m_channelName;
    int m_volume = 0;
    std::string m_title;
};

AtkObject* getRoot() {
    return g_session ? g_session->root() : nullptr;
}

void listenerAdded() {
    if (g_session)
        g_session->listening();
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
