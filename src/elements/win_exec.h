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
    Link FileInput;       // data: the file or address

    // Kept for the record: read in their turn, used by nothing (xdg-open
    // takes no parameters, and the desktop decides how a page shows).
    std::string Params;
    uint8_t ShowMode = 1; // SW_SHOWNORMAL
    Link ParamsInput;     // data: the parameters

    void shellOpen(TData& value, uint16_t index);
};
