// The player's remote control for the desktop: MPRIS2
// (org.mpris.MediaPlayer2 and its .Player) on the session bus, which the
// panel's media controls, the keyboard's media keys and playerctl speak, and
// a notification for each new title while the window is out of sight (not
// the title start-up shows, before the window opens), closed when the
// program ends.
//
// It stands outside the element graph. Its commands press the window's
// controls as a hand would: Play and Pause click "Старт" and "Стоп", Next
// and Previous pick the next or previous channel in the channel box,
// Volume moves the slider; each press is made from the message loop, like a
// click, and none while a message box holds the window. Quit closes the
// program as a logout does, a box that holds the window first. What it reports
// is what the controls show: the title box, the channel box, the slider.
// The window shows no playing state, so PlaybackStatus follows the presses
// and the error box: a channel pick, or Start while a stream is open, is
// Playing; Stop, or a stream that could not be opened, is Stopped.
//
// Without a session bus it is not started and the player runs as it does
// without one; a bus error never reaches the user. GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class SessionBus;
class TitleNotifier;
class THIButton;
class THIComboBox;
class THIEdit;
class THIMainForm;
class THIScrollBar;
enum class ControlChange : uint8_t;
struct sd_bus_slot;

// The controls the remote presses and reads; they must outlive it.
struct RemoteControls {
    THIMainForm* window = nullptr;
    THIButton* start = nullptr;
    THIButton* stop = nullptr;
    THIComboBox* channels = nullptr;
    THIEdit* title = nullptr;
    THIScrollBar* volume = nullptr;
};

class MediaRemote {
public:
    // Null when there is no session bus (`bus` null).
    static std::unique_ptr<MediaRemote> start(const RemoteControls& controls,
                                              std::shared_ptr<SessionBus> bus);
    ~MediaRemote();
    MediaRemote(const MediaRemote&) = delete;
    MediaRemote& operator=(const MediaRemote&) = delete;

    enum class Command : uint8_t { Play, Stop, PlayPause, Next, Previous, Raise, Quit, Volume };

    // What the properties hold now, as the controls show it.
    struct State {
        std::string title;   // the title box's text
        std::string channel; // the channel box's text
        int volume = 0;      // the slider's position
        bool playing = false;
    };
    State state() const;

private:
    MediaRemote(std::shared_ptr<SessionBus> bus, const RemoteControls& controls);
    bool publish();
    void watchControls();
    void onControl(THIButton* pressed, bool picked);
    void announceAfterChain();
    static void announceSoon(void* self);
    void announce();
    void queue(Command command, int volume = 0);
    static void runQueued(void* self);
    void run(Command command, int volume);
    bool windowActive() const;

    // sd-bus handlers and getters, with the remote as user data.
    friend struct MprisTables;

    std::shared_ptr<SessionBus> m_bus;
    std::unique_ptr<TitleNotifier> m_notifier;
    RemoteControls m_controls;
    sd_bus_slot* m_rootSlot = nullptr;
    sd_bus_slot* m_playerSlot = nullptr;
    std::string m_iconUri;
    State m_shown;        // what the bus was last told
    uint64_t m_track = 0; // the number in mpris:trackid, one per title or channel
    bool m_playing = false;
    bool m_noStream = false;    // the last open failed: Start has nothing to play
    std::string m_startupTitle; // shown before the window was: never told
    struct Press {
        Command command;
        int volume; // the slider position for Command::Volume
    };
    std::deque<Press> m_presses; // waiting for the loop
};
