// Mapping of the program's Windows-style file names onto the XDG data folder.
#include "platform/os/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    // No HOME (a service account, a stripped environment): ask the user database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return found->pw_dir;
    return "/tmp";
}

bool isDriveRoot(const std::string& name) {
    return name.size() >= 3 &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
           name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

} // namespace

std::string dataFolder() {
    // The XDG base directory rules: a relative or empty XDG_DATA_HOME is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base =
        (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : homeFolder() + "/.local/share";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/radio-vl";
}

std::string mapWindowsPath(const std::string& name) {
    std::string rest = name;
    std::string prefix;
    if (isDriveRoot(name)) {
        prefix = dataFolder() + "/";
        rest = name.substr(3);
    }
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    return prefix + rest;
}
