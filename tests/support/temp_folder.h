// A fresh folder for one test (under the system's temporary folder, or
// under `parent`), removed with everything in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolder {
public:
    TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}
    explicit TempFolder(const std::filesystem::path& parent) {
        std::string pattern = parent / "radio-vl-test.XXXXXX";
        // mkdtemp fills in the X's inside `pattern`'s own buffer. On failure `m_path` stays empty
        // and the destructor removes nothing.
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempFolder() {
        if (m_path.empty())
            return;
        std::error_code ec;
        // Owner permissions are added on the folder itself first, so remove_all can still enter it
        // if a test took them away. Errors go to `ec` and are never thrown.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};
