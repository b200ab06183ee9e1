// What the wiring steps share.
#include "shell/features.h"

const char* const kLogFile = "C:\\list.txt";

void setUpContainer(MultiContainer& c, int outputs, int dataInputs, Element* parentControl,
                    void* schema) {
    c.parentControl = parentControl;
    c.mode = 0; // the instance is built at bindFactory
    c.output.resize(outputs);
    c.dataInput.resize(dataInputs);
    c.parent = schema;
}

void setUpHub(THIHub& hub, uint8_t inputs, uint8_t outputs) {
    hub.inputCount = inputs;
    hub.setOutputCount(outputs);
}
