// THIWinExec: opens a file or a web address in the program the desktop
// chooses for it (xdg-open). Nothing is waited for and nothing is reported.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>
#include <string>

class THIWinExec : public Element {
public:
    std::string FileName; // used when FileInput gives nothing
    std::string Params;   // kept for the schema; xdg-open takes no parameters
    uint8_t ShowMode = 1; // SW_SHOWNORMAL; the desktop decides how it shows
    Link FileInput;       // data: the file or address
    Link ParamsInput;     // data: the parameters

    void shellOpen(TData& value, uint16_t index);
};
