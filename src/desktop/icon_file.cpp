/*
 * Finds the program's icon as a file and names it by a file URI: first the installed PNG two
 * directories above the executable, otherwise a PNG encoded from the built-in pixels and written
 * into the user's runtime folder. iconFileUri tries the two in that order and percent-encodes
 * whichever path it gets.
 */
#include "desktop/icon_file.h"

#include "platform/ui/icon.h"
#include "platform/ui/png.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int IconSize = 256;

// Resolves the running executable and drops two path components, so /usr/bin/radio-vl gives /usr.
// The icon is returned only if that file is readable; a failed readlink or a path without enough
// slashes gives "".
std::string installedIcon() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "";
    std::string path(exe, size_t(n));
    // <prefix>/bin/radio-vl -> <prefix>/share/icons/...
    for (int up = 0; up < 2; ++up) {
        size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return "";
        path.resize(slash);
    }
    std::string icon = path + "/share/icons/hicolor/256x256/apps/radio-vl.png";
    return access(icon.c_str(), R_OK) == 0 ? icon : "";
}

std::string writtenIcon() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return "";
    std::string dir = std::string(runtime) + "/radio-vl";
    struct stat st {};
    // A failing mkdir is accepted when the path already exists as a directory; anything else gives
    // up.
    if (mkdir(dir.c_str(), 0700) != 0 && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return "";
    std::string icon = dir + "/icon.png";
    std::vector<uint8_t> png = encodePng(appIconPixels(IconSize), IconSize);
    return !png.empty() && writeFileWhole(icon, png) ? icon : "";
}

} // namespace

std::string fileUri(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        // Every other byte becomes "%" and two upper-case hex digits, so a space (0x20) turns into
        // "%20".
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

std::string iconFileUri() {
    std::string path = installedIcon();
    if (path.empty())
        path = writtenIcon();
    return path.empty() ? "" : fileUri(path);
}
