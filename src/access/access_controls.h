// What the player and its accessibility module (radio-vl-access.so) share:
// the controls the module reads and presses, in the window's order, and the
// module's two entry points, found with dlsym. The module is built from the
// same headers as the player and calls the few control methods listed in
// player_symbols.list, which the player exports for it.
#pragma once

class THIButton;
class THIComboBox;
class THIEdit;
class THILabel;
class THIMainForm;
class THIPaintBox;
class THIScrollBar;

// The controls; they must outlive the module's session.
struct AccessControls {
    THIMainForm* window = nullptr;
    THIScrollBar* volume = nullptr;
    THILabel* volumeNumber = nullptr;
    THIButton* start = nullptr;
    THIButton* stop = nullptr;
    THIEdit* title = nullptr;
    THIPaintBox* spectrum = nullptr;
    THIButton* help = nullptr;
    THILabel* clock = nullptr;
    THIComboBox* channels = nullptr;
    THIButton* search = nullptr;
};

// Puts the window on the accessibility bus; null when the bus cannot be
// reached. GUI thread only, from the FLTK loop.
using AccessOpenFn = void* (*)(const AccessControls* controls);
// Takes it off again; the controls are not touched afterwards.
using AccessCloseFn = void (*)(void* session);
constexpr const char* kAccessOpenName = "radio_vl_access_open";
constexpr const char* kAccessCloseName = "radio_vl_access_close";
