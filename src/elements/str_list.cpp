// The list operations and the text form of the list.
#include "elements/str_list.h"

#include "graph/dispatcher.h"
#include "platform/os/background_save.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

std::string joinLines(const std::vector<std::string>& lines) {
    size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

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
    lines = splitLines(file.bytes, kListLines);
    continueWithNull(value, onChange);
}

void THIStrList::save(TData& value, uint16_t) {
    const std::string path = mapWindowsPath(readStr(value, FileNameInput, FileName));
    if (path.empty() || m_unreadFiles.count(path) != 0)
        return;
    // The disk is waited on by the writer thread, never here; a failure is
    // silent, and the list keeps every line for the next save.
    saveWholeFileLater(path, joinLines(lines));
}

void THIStrList::setStrings(TData& value, uint16_t) {
    lines = splitLines(readStr(value, Link{}, ""), kListLines);
}
