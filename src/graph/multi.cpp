// Sub-scheme containers and their bridges.

#include "graph/multi.h"

#include "graph/dispatcher.h"

// C++ runs this after the derived scheme's members are destroyed, so the bridge outlives every
// inner element.
TClassMultiBase::~TClassMultiBase() { delete bridge; }

// --- MultiContainer -----------------------------------------------------------

void MultiContainer::bindFactory(MultiFactory factory) {
    createInstance = factory;
    // In any other mode nothing is built here; THIMultiElement then builds its instance on its
    // first input.
    if (mode == 0)
        buildInstance();
}

void MultiContainer::buildInstance() {
    const bool wasStarted = started();
    // runStartup sets the flag back to true afterwards. When it was false it stays false, and the
    // new entries wait for the program's own runStartup together with any others already queued.
    setStarted(false);
    keep(createInstance({this, parentControl, parent}));
    if (wasStarted)
        runStartup();
}

// --- THIEditMulti -------------------------------------------------------------

void THIEditMulti::exit(TData& value, uint16_t index) {
    auto* c = static_cast<MultiContainer*>(container);
    // An index with no output is ignored.
    if (index < c->output.size())
        fireEvent(c->output[index], value);
}

void THIEditMulti::fetch(TData& value, uint16_t index) {
    auto* c = static_cast<MultiContainer*>(container);
    if (index < c->dataInput.size())
        readRaw(value, c->dataInput[index]);
    else
        value.kind = static_cast<uint8_t>(DataKind::NoLink);
}

// --- THIMultiElement ----------------------------------------------------------

THIMultiElement::~THIMultiElement() {
    if (bridge)
        delete bridge->scheme; // the scheme deletes its inner elements, then the bridge
}

void THIMultiElement::input(TData& value, uint16_t index) {
    // This is the lazy build for containers whose mode was not 0.
    if (!bridge && createInstance)
        buildInstance();
    if (bridge && index < bridge->entry.size())
        fireEvent(bridge->entry[index], value);
}

// --- THIMultiElementEx --------------------------------------------------------

THIMultiElementEx::~THIMultiElementEx() {
    TData value;
    deleteAllInstances(value, 0xFFFF); // beyond every entry: no last event
    instances.clear();
}

void THIMultiElementEx::input(TData& value, uint16_t index) {
    if (current && index < current->entry.size())
        fireEvent(current->entry[index], value);
}

void THIMultiElementEx::deleteInstance(TData& value, uint16_t index) {
    int32_t n = toInt(value);
    // The instance number comes from the value; an out-of-range number is ignored.
    if (n < 0 || static_cast<size_t>(n) >= instances.size())
        return;
    THIEditMulti* b = instances[n];
    // If this bridge has an outward call on the stack, its scheme's code is still running, and
    // deleting it would return into destroyed elements.
    for (RunningRecord* r = running; r; r = r->below) {
        if (r->bridge == b) {
            debugMessage("Self destruction is not allowed !!!");
            return;
        }
    }
    // The selected entry gets one last event with the same record before deletion.
    if (index < b->entry.size())
        fireEvent(b->entry[index], value);
    // Clearing current keeps input from reaching the deleted bridge.
    if (current == b)
        current = nullptr;
    delete b->scheme;
    // The last event may have changed the list; remove this bridge wherever it is.
    for (auto it = instances.begin(); it != instances.end(); ++it) {
        if (*it == b) {
            instances.erase(it);
            break;
        }
    }
}

void THIMultiElementEx::deleteAllInstances(TData& value, uint16_t index) {
    // Descending order keeps erasures from shifting the numbers still to be visited; with three
    // instances, 2, 1 and 0 are deleted in that order.
    for (int32_t n = static_cast<int32_t>(instances.size()) - 1; n >= 0; --n) {
        value = TData::Int(n);
        deleteInstance(value, index);
    }
}

// --- THIEditMultiEx -----------------------------------------------------------

void THIEditMultiEx::exit(TData& value, uint16_t index) {
    auto* c = static_cast<THIMultiElementEx*>(container);
    if (index >= c->output.size())
        return;
    // The record stays on the container's stack for the length of the outward call, which lets
    // deleteInstance see that this bridge is busy; it is popped afterwards.
    RunningRecord record{this, c->running};
    c->running = &record;
    fireEvent(c->output[index], value);
    c->running = record.below;
}

void THIEditMultiEx::fetch(TData& value, uint16_t index) {
    auto* c = static_cast<THIMultiElementEx*>(container);
    // Requests are recorded too, even when the index has no data input.
    RunningRecord record{this, c->running};
    c->running = &record;
    if (index < c->dataInput.size())
        readRaw(value, c->dataInput[index]);
    else
        value.kind = static_cast<uint8_t>(DataKind::NoLink);
    c->running = record.below;
}
