// What the wiring steps share.
#include "shell/features.h"

// Holds the title log's file name and the settings several features share; each set-up returns at
// once on a null element, as happens whenever the schema hands a feature another element alone.
const char* const kLogFile = "C:\\list.txt";

void setUpHub(THIHub* hub, uint8_t inputs, uint8_t outputs) {
    if (!hub)
        return;
    hub->inputCount = inputs;
    hub->setOutputCount(outputs);
}

void setUpContainer(MultiContainer* c, int outputs, int dataInputs) {
    if (!c)
        return;
    c->mode = 0; // the instance is built at bindFactory
    c->output.resize(outputs);
    c->dataInput.resize(dataInputs);
}

void setUpTimer(THITimer* timer, int interval) {
    if (!timer)
        return;
    timer->interval = interval;
    timer->autoStop = 0;
    timer->catchUp = 0;
    timer->setEnabled(true);
}
