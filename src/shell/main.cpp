// The program entry: the "/ih" notice, or the player's whole life: build the
// schema, start it, run the message loop, tear the schema down. Beside the
// schema, the desktop's remote control and the screen readers' access press
// and read the window's controls while a session bus is there; they share
// one connection to it. A logout or `kill` (SIGTERM), Ctrl+C
// (SIGINT) or a closed terminal (SIGHUP) ends the program as its close box
// does, with the same steps and code 0.

#include "access/access_switch.h"
#include "desktop/media_remote.h"
#include "desktop/session_bus.h"
#include "platform/os/background_save.h"
#include "platform/snd/snd.h"
#include "platform/ui/app.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/message_box.h"
#include "program_info.h"
#include "shell/main_form_schema.h"

#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "/ih") == 0) {
        appInit();
        watchEndSignals(closeMessageBoxes);
        showMessageBox("Сделано из элементов.", "Info", BoxIcon::None);
        return 0;
    }
    // The audio library names itself as this program to servers and the mixer.
    SND_SetConfigPtr(SND_CONFIG_NET_AGENT, kUserAgent);
    SND_SetConfigPtr(SND_CONFIG_MIXER_NAME, kProgramName);
    // Served from the loop, so never before the window's close can run;
    // a signal while the schema is built waits in the pipe until then.
    watchEndSignals([] {
        if (g_mainSchema && g_mainSchema->MainWindow)
            g_mainSchema->MainWindow->closeBySystem();
    });
    auto* schema = new TClassMainForm_29D1540();
    g_mainSchema = schema;
    // On the bus before the start, whose error box may hold it for long.
    std::shared_ptr<SessionBus> bus = SessionBus::connect();
    std::unique_ptr<MediaRemote> remote =
        MediaRemote::start({schema->MainWindow, schema->StartButton, schema->StopButton,
                            schema->StationCombo, schema->TitleEdit, schema->VolumeBar},
                           bus);
    std::unique_ptr<AccessSwitch> access = AccessSwitch::start(
        {schema->MainWindow, schema->VolumeBar, schema->VolumeLabel, schema->StartButton,
         schema->StopButton, schema->TitleEdit, schema->SpectrumBox, schema->HelpButton,
         schema->ClockLabel, schema->StationCombo, schema->SearchButton},
        bus);
    g_mainSchema->MainWindow->start();
    appRun();
    // They watch the controls: gone before they are.
    access.reset();
    remote.reset();
    // The title log's last saves may still be on their way to the disk:
    // they end before the process does (nothing new is written here).
    waitForSaves();
    delete g_mainSchema;
    // The audio library and the last stream are left running on purpose:
    // ending the process releases them.
    return 0;
}
