// Sub-scheme containers: an element of the main schema with numbered inputs,
// outputs and data inputs, behind which one (THIMultiElement) or several
// (THIMultiElementEx) instances of a small inner graph live. Inner elements
// reach the outside only through their instance's bridge.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstddef>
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

// What every sub-scheme class shares. `Scheme` (the class itself) derives
// from SubScheme<Scheme, its bridge class>; this base keeps the parent
// schema and creates the bridge with its entries before Scheme's inner
// elements, pointing it at the container and at this instance (plain fields
// no one reads until the links are made). Scheme then creates its inner
// elements in order as members, which go in reverse order before the base
// deletes the bridge, and makes its inner links.
template <class Scheme, class Bridge = THIEditMulti> class SubScheme : public TClassMultiBase {
public:
    // The factory the schema binds to the container.
    static THIEditMulti* createInstance(const MultiParents& parents) {
        return (new Scheme(parents))->bridge;
    }

    // The instance's own reference to its bridge, as its bridge class.
    Bridge* const EditMulti;

protected:
    SubScheme(const MultiParents& parents, size_t entries) : EditMulti(new Bridge) {
        bridge = EditMulti;
        parent = parents.parentSchema;
        EditMulti->entry.resize(entries);
        EditMulti->container = parents.container;
        EditMulti->scheme = this;
    }
};

// What both containers hold: the factory of their sub-scheme class, the
// owners an instance is built with, and their outer points.
class MultiContainer : public Element {
public:
    MultiFactory createInstance = nullptr;
    Element* parentControl = nullptr;
    uint8_t mode = 0;
    std::vector<Link> output;
    std::vector<Link> dataInput;
    void* parent = nullptr;

    // Stores the factory; with mode 0 builds the instance at once.
    void bindFactory(MultiFactory factory);

protected:
    // Calls the factory and hands the new bridge to keep(). An instance
    // built after the program started gets its own start-up entries run; one
    // built during construction leaves them for the start.
    void buildInstance();
    virtual void keep(THIEditMulti* bridge) = 0;
};

class THIMultiElement : public MultiContainer {
public:
    THIEditMulti* bridge = nullptr;

    ~THIMultiElement() override;
    void input(TData& value, uint16_t index);

private:
    void keep(THIEditMulti* b) override { bridge = b; }
};

class THIEditMultiEx;

// One record per outward call in progress through a bridge, on the caller's stack.
struct RunningRecord {
    THIEditMultiEx* bridge;
    RunningRecord* below;
};

class THIMultiElementEx : public MultiContainer {
public:
    THIEditMulti* current = nullptr;
    std::vector<THIEditMulti*> instances;
    RunningRecord* running = nullptr;

    ~THIMultiElementEx() override;
    void input(TData& value, uint16_t index);
    void deleteInstance(TData& value, uint16_t index);
    void deleteAllInstances(TData& value, uint16_t index);

private:
    void keep(THIEditMulti* b) override {
        current = b;
        instances.push_back(b);
    }
};

// Bridge of a THIMultiElementEx instance: keeps the container's running chain.
class THIEditMultiEx : public THIEditMulti {
public:
    void exit(TData& value, uint16_t index) override;
    void fetch(TData& value, uint16_t index) override;
};
