// The base of every element: something the schema owns and destroys. An
// element's settings are public members written once at construction; its
// operations are member functions of the form `void op(TData&, uint16_t)`;
// its output events and data inputs are public `Link` members.
#pragma once

class Element {
public:
    Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    virtual ~Element() = default;
};
