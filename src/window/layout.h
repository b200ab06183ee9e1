// The main window and its ten controls as the player shows them: each
// function writes one element's settings (place, texts, hint, colours and
// the kind's own settings) and sets it up inside the main window. The
// schema calls them in its creation order; tests build the same window.
#pragma once

#include "window/button.h"
#include "window/combo_box.h"
#include "window/edit.h"
#include "window/label.h"
#include "window/main_form.h"
#include "window/paint_box.h"
#include "window/scroll_bar.h"

#include <memory>

void setUpMainWindow(THIMainForm& form);
void setUpVolumeBar(THIScrollBar& bar, THIMainForm& form);
void setUpVolumeLabel(THILabel& label, THIMainForm& form);
void setUpStartButton(THIButton& button, THIMainForm& form);
void setUpStopButton(THIButton& button, THIMainForm& form);
void setUpTitleEdit(THIEdit& edit, THIMainForm& form);
void setUpSpectrumBox(THIPaintBox& box, THIMainForm& form);
void setUpHelpButton(THIButton& button, THIMainForm& form);
void setUpClockLabel(THILabel& label, THIMainForm& form);
void setUpStationCombo(THIComboBox& combo, THIMainForm& form);
void setUpSearchButton(THIButton& button, THIMainForm& form);

// The window with all ten controls, created and set up in the schema's
// order (without the other elements in between), hidden until shown.
struct MainWindowControls {
    std::unique_ptr<THIMainForm> mainWindow;
    std::unique_ptr<THIScrollBar> volumeBar;
    std::unique_ptr<THILabel> volumeLabel;
    std::unique_ptr<THIButton> startButton;
    std::unique_ptr<THIButton> stopButton;
    std::unique_ptr<THIEdit> titleEdit;
    std::unique_ptr<THIPaintBox> spectrumBox;
    std::unique_ptr<THIButton> helpButton;
    std::unique_ptr<THILabel> clockLabel;
    std::unique_ptr<THIComboBox> stationCombo;
    std::unique_ptr<THIButton> searchButton;

    MainWindowControls() = default;
    MainWindowControls(MainWindowControls&&) = default;
    MainWindowControls& operator=(MainWindowControls&& other);
    ~MainWindowControls() { reset(); }
    // Destroys the controls in reverse creation order, the window last.
    void reset();

    // Registers the tooltips and switches Tab navigation on, as the
    // schema's finishing steps do.
    void finish();
};

MainWindowControls buildMainWindowControls();
