// The program's one schema object: creates the 45 elements of the player in
// their fixed order with their settings, makes the 52 links, runs the
// finishing steps, and destroys everything in the exact reverse order.
#pragma once

#include "shell/player_elements.h"

#include <string>
#include <vector>

// Receives a line for every element created or destroyed, every link made
// and every finishing step, as the schema does them ("+Name Class",
// "-Name", "link N From:out -> To:op", "step N ..."). Tests record the
// orders from the running program with it; null: nothing is traced.
using SchemaTrace = void (*)(const std::string& line);
void setSchemaTrace(SchemaTrace trace);

// The elements themselves are the members it inherits from PlayerElements.
class TClassMainForm_29D1540 : public PlayerElements {
public:
    TClassMainForm_29D1540();
    ~TClassMainForm_29D1540();
    TClassMainForm_29D1540(const TClassMainForm_29D1540&) = delete;
    TClassMainForm_29D1540& operator=(const TClassMainForm_29D1540&) = delete;

    // Element names in creation order (for tests and diagnostics).
    std::vector<std::string> elementNames() const;
    // The name of one of the schema's elements, or null.
    const char* elementName(const void* element) const;

private:
    struct Created {
        Element* element;
        const char* name;
    };
    template <class T>
    T* create(T* PlayerElements::*slot, const char* name, const char* className,
              SetUp setUp = nullptr);
    void createElements();
    void own(MultiContainer& container);
    void makeLinks();
    void finish();

    std::vector<Created> m_created;
};

// The process-wide reference to the schema, set first thing in its
// construction and cleared when it is destroyed.
extern TClassMainForm_29D1540* g_mainSchema;
