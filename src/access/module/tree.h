// The window as ATK objects: one node per accessible object, each with the
// control it reads. The application holds its frame (the main window), and
// the window's controls in their order of creation; the channel box holds
// its list of channels, the title box a notice that shows each new title.
// Beside the frame, each message box open now, as a desktop's own box
// reads: an alert (an error or a warning) or a dialog, named by its
// caption, holding its text and its "OK" button. The frame's part is fixed
// for the session; the boxes' nodes come and go with the boxes
// (addOpenBoxes, removeBox).
//
// Every answer is read from the controls when it is asked for, so it is
// what the window shows now; every action is queued and pressed from the
// FLTK loop as a click is (see Presses). GUI thread only.
#pragma once

#include "access/access_controls.h"
#include "platform/ui/message_box.h"

#include <atk/atk.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Fl_Widget;
class THIWin;

enum class NodeKind : uint8_t {
    Application,
    Frame,
    Button,
    Combo,
    List, // the channel box's drop-down list
    Item, // one channel in it
    Slider,
    Title, // the title box: read-only text, a polite live region
    News,  // the title box's notice of a new title, for readers that speak notices
    Label,
    Animation,
    Box,       // a message box's window
    BoxText,   // its text
    BoxButton, // its "OK"
    Gone,      // what a closed box's objects answer while readers still hold them
};

class Tree;

struct Node {
    NodeKind kind;
    THIWin* control = nullptr; // null for the application, the list and its items
    Node* parent = nullptr;
    std::vector<Node*> children;
    int index = 0;    // in the parent
    int item = -1;    // an item's channel
    unsigned box = 0; // a box's node: the open box's serial
    AtkObject* atk = nullptr;
    Tree* tree = nullptr;
    std::string cache; // the last name or text handed out
};

// Presses wait for the loop, one per pass, as clicks come, and reach only
// the window that takes input: the main window's controls none while a
// message box holds it, a box's button only while that box is the
// innermost one open.
class Presses {
public:
    explicit Presses(THIMainForm* window) : m_window(window) {}
    ~Presses();
    // `box`: the serial of the box whose button it presses; 0: the window's.
    void queue(std::function<void()> press, unsigned box = 0);

private:
    struct Press {
        std::function<void()> run;
        unsigned box;
    };
    static void run(void* self);
    THIMainForm* m_window;
    std::deque<Press> m_waiting;
};

class Tree {
public:
    explicit Tree(const AccessControls& controls);
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    AtkObject* root() const { return m_nodes.front()->atk; }
    const AccessControls& controls() const { return m_controls; }
    Presses& presses() { return m_presses; }

    Node* frame() const { return m_frame; }
    Node* combo() const { return m_combo; }
    Node* slider() const { return m_slider; }
    Node* title() const { return m_title; }
    Node* news() const { return m_news; }
    // The node whose control takes the focus through `widget`; null: none.
    Node* focusNode(Fl_Widget* widget) const;
    // The frame or the box whose window `widget` is in; null: none.
    Node* windowNode(Fl_Widget* widget) const;

    // The boxes' windows in the tree whose box has closed.
    std::vector<Node*> closedBoxes() const;
    // Takes a closed box's nodes out; its objects answer as gone from now on.
    void removeBox(Node* box);
    // Adds the boxes open now that the tree lacks; returns their windows.
    std::vector<Node*> addOpenBoxes();

private:
    Node* add(NodeKind kind, THIWin* control, Node* parent);

    AccessControls m_controls;
    Presses m_presses;
    std::vector<std::unique_ptr<Node>> m_nodes;
    Node* m_app = nullptr;
    Node* m_frame = nullptr;
    Node* m_combo = nullptr;
    Node* m_slider = nullptr;
    Node* m_title = nullptr;
    Node* m_news = nullptr;
};

// The open box a box's node reads; null once it has closed.
const OpenMessageBox* boxOf(const Node* node);
// What the controls show, as the events compare it.
std::string nodeText(const Node* node);
// The window is shown and has the desktop's focus.
bool windowActive(const AccessControls& controls);
