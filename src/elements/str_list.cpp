// The list operations.
#include "elements/str_list.h"

#include "graph/dispatcher.h"
#include "platform/os/background_save.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

#include <algorithm>

void THIStrList::add(TData& value, uint16_t) {
    lines.push_back(readStr(value, StrInput, ""));
    continueWithNull(value, onChange);
}

void THIStrList::load(TData& value, uint16_t) {
    const std::string path = mapWindowsPath(readStr(value, FileNameInput, FileName));
    if (path.empty())
        return;
    waitForSaves(); // a save of this run still on its way is read back, not the file before it
    FileRead file = readWholeFile(path);
    switch (file.status) {
    case ReadStatus::Missing:
    case ReadStatus::Directory:
        return;
    case ReadStatus::Unreadable:
        // The list keeps what it had, and the stored log is protected from it.
        m_unreadFiles.insert(path);
        return;
    case ReadStatus::Ok:
        break;
    }
    m_unreadFiles.erase(path);
    lines = splitLines(file.bytes, kFileLines);
    m_inFile.clear();
    m_inFile[path] = lines.size();
    continueWithNull(value, onChange);
}

void THIStrList::save(TData& value, uint16_t) {
    const std::string path = mapWindowsPath(readStr(value, FileNameInput, FileName));
    if (path.empty() || m_unreadFiles.count(path) != 0)
        return;
    // The disk and other copies are waited on by the writer thread, never
    // here; a failure is silent, and the writer keeps the lines for the
    // next save.
    size_t& inFile = m_inFile[path];
    inFile = std::min(inFile, lines.size());
    std::vector<std::string> added(lines.begin() + static_cast<ptrdiff_t>(inFile), lines.end());
    inFile = lines.size();
    appendLinesLater(path, std::move(added));
}

void THIStrList::setStrings(TData& value, uint16_t) {
    lines = splitLines(readStr(value, Link{}, ""), kFileLines);
    m_inFile.clear(); // no file holds this list
}
