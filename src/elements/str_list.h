// THIStrList: an ordered list of text lines kept in memory, with whole-file
// load and save. The file holds each line followed by CR LF. Reading takes
// CR LF, an LF alone and a CR alone as line ends, and keeps every other
// byte, a zero byte too, in its line (text.h's file form). File names are
// the program's Windows-style names (paths.h).
//
// The file is a log that more than one copy of the program may keep at
// once: a save brings the file, as it is on disk at that moment, up to
// date with the list, adding at its end the lines of the list it does not
// hold yet (those added since the list was loaded from it or last saved to
// it). With one copy, that is the whole list; with two, every line of both
// is kept, in the order they were saved.
//
// A save never damages the file: it is replaced whole or not at all. The
// caller only hands the new lines to the background writer, which adds
// them in order under the file's lock (background_save.h); a load first
// waits for the saves still on their way. A file that exists but could not
// be read is never saved over for the rest of the run, so a list that was
// not read from it cannot replace it.
#pragma once

#include "graph/data.h"
#include "graph/element.h"
#include "platform/os/text.h"

#include <map>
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
    // Mapped path -> how many of the first lines that file holds already
    // (read from it, or handed to the writer for it).
    std::map<std::string, size_t> m_inFile;
};
