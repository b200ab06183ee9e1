// The list operations and the text form of the list.
#include "elements/str_list.h"

#include "graph/dispatcher.h"
#include "platform/os/files.h"
#include "platform/os/paths.h"

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> result;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\0')
            break; // a zero byte at the start of a line ends the text
        size_t cr = text.find('\r', pos);
        size_t end = cr == std::string_view::npos ? text.size() : cr;
        std::string_view line = text.substr(pos, end - pos);
        line = line.substr(0, line.find('\0')); // the rest of the line after a zero goes
        result.emplace_back(line);
        if (cr == std::string_view::npos)
            break;
        pos = cr + 1;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
    return result;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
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
    lines = splitLines(file.bytes);
    continueWithNull(value, onChange);
}

void THIStrList::save(TData& value, uint16_t) {
    const std::string path = mapWindowsPath(readStr(value, FileNameInput, FileName));
    if (path.empty() || m_unreadFiles.count(path) != 0)
        return;
    saveWholeFile(path, joinLines(lines)); // a failure is silent; the list keeps every line
}

void THIStrList::setStrings(TData& value, uint16_t) {
    lines = splitLines(readStr(value, Link{}, ""));
}
