// The program entry: the "/ih" notice, or the player's whole life: build the
// schema, start it, run the message loop, tear the schema down.

#include "platform/ui/app.h"
#include "platform/ui/message_box.h"
#include "shell/main_form_schema.h"

#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "/ih") == 0) {
        appInit();
        showMessageBox("Сделано из элементов.", "Info", BoxIcon::None);
        return 0;
    }
    auto* schema = new TClassMainForm_29D1540();
    g_mainSchema = schema;
    g_mainSchema->MainWindow->start();
    appRun();
    delete g_mainSchema;
    // The audio library and the last stream are left running on purpose:
    // ending the process releases them.
    return 0;
}
