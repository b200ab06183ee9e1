// THIStrList: an ordered list of text lines kept in memory, with whole-file
// load and save. The file holds each line followed by CR LF. Reading splits
// at CR (an LF right after it belongs to the break, an LF elsewhere stays in
// the line); a zero byte ends its line, and at the start of a line it ends
// the text. File names are the program's Windows-style names (paths.h).
//
// A save never damages the file: it is replaced whole or not at all. The
// caller only hands a copy of the text to the background writer, which
// writes the saves in order (background_save.h); a load first waits for the
// saves still on their way. A file that exists but could not be read is
// never saved over for the rest of the run, so a list that was not read from
// it cannot replace it.
#pragma once

#include "graph/data.h"
#include "graph/element.h"
#include "platform/os/text.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

class THIStrList : public Element {
public:
    std::string FileName; // file name when neither the value nor FileNameInput gives one
    Link FileNameInput;   // data: the file name
    Link StrInput;        // data: the line `add` appends
    Link onChange;        // event, no value: after `add` and after a load
    std::vector<std::string> lines;

    void add(TData& value, uint16_t index);
    void load(TData& value, uint16_t index);
    void save(TData& value, uint16_t index);
    void setStrings(TData& value, uint16_t index);

private:
    std::set<std::string> m_unreadFiles; // mapped paths whose load failed
};

// How the list reads its text form: each break ends a line, a zero byte ends the text.
inline constexpr LineSplit kListLines{.breakEndsLine = true, .zeroEndsText = true};
std::string joinLines(const std::vector<std::string>& lines); // each line + CR LF
