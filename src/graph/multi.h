// Sub-scheme containers: an element of the main schema with numbered inputs,
// outputs and data inputs, behind which one (THIMultiElement) or several
// (THIMultiElementEx) instances of a small inner graph live. Inner elements
// reach the outside only through their instance's bridge.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>
#include <vector>

class TClassMultiBase;
class THIEditMulti;

// Whom a new sub-scheme instance belongs to: the container it sits behind,
// the control its windows would be children of (none of ours has any) and
// the schema that owns the container. Named fields, so that a factory or a
// constructor cannot receive them swapped.
struct MultiParents {
    Element* container = nullptr;
    Element* parentControl = nullptr;
    void* parentSchema = nullptr;
};

// Builds one instance of a sub-scheme class and returns its bridge.
using MultiFactory = THIEditMulti* (*)(const MultiParents& parents);

// Bridge of one instance: entries lead in, exit and fetch lead out.
class THIEditMulti : public Element {
public:
    Element* container = nullptr;
    TClassMultiBase* scheme = nullptr;
    std::vector<Link> entry;

    virtual void exit(TData& value, uint16_t index);
    virtual void fetch(TData& value, uint16_t index);

    Link exitLink(uint16_t index) { return makeLink<&THIEditMulti::exitOp>(this, index); }
    Link fetchLink(uint16_t index) { return makeLink<&THIEditMulti::fetchOp>(this, index); }

private:
    void exitOp(TData& v, uint16_t i) { exit(v, i); }
    void fetchOp(TData& v, uint16_t i) { fetch(v, i); }
};

// Common base of the sub-scheme classes: owns the bridge; subclasses own
// their inner elements and destroy them in reverse creation order, then the
// base deletes the bridge.
class TClassMultiBase {
public:
    THIEditMulti* bridge = nullptr;
    void* parent = nullptr;
    virtual ~TClassMultiBase();
};

class THIMultiElement : public Element {
public:
    THIEditMulti* bridge = nullptr;
    MultiFactory createInstance = nullptr;
    Element* parentControl = nullptr;
    uint8_t mode = 0;
    std::vector<Link> output;
    std::vector<Link> dataInput;
    void* parent = nullptr;

    ~THIMultiElement() override;
    void bindFactory(MultiFactory factory);
    void input(TData& value, uint16_t index);

private:
    void build();
};

class THIEditMultiEx;

// One record per outward call in progress through a bridge, on the caller's stack.
struct RunningRecord {
    THIEditMultiEx* bridge;
    RunningRecord* below;
};

class THIMultiElementEx : public Element {
public:
    THIEditMulti* current = nullptr;
    MultiFactory createInstance = nullptr;
    std::vector<THIEditMulti*> instances;
    Element* parentControl = nullptr;
    uint8_t mode = 0;
    RunningRecord* running = nullptr;
    std::vector<Link> output;
    std::vector<Link> dataInput;
    void* parent = nullptr;

    ~THIMultiElementEx() override;
    void bindFactory(MultiFactory factory);
    void input(TData& value, uint16_t index);
    void deleteInstance(TData& value, uint16_t index);
    void deleteAllInstances(TData& value, uint16_t index);
};

// Bridge of a THIMultiElementEx instance: keeps the container's running chain.
class THIEditMultiEx : public THIEditMulti {
public:
    void exit(TData& value, uint16_t index) override;
    void fetch(TData& value, uint16_t index) override;
};
