/*
 * Checks how Windows-style names map onto this platform's data folder. A drive-rooted name goes
 * under radio-vl in XDG_DATA_HOME when that variable is an absolute path, and under HOME's
 * .local/share otherwise. A name without a drive only has its backslashes turned into slashes.
 * EnvVar changes a variable for the length of one scope.
 */
#include "platform/os/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // The old value is saved before any change; a null value means the variable is unset, not set
    // to empty.
    EnvVar(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // m_name is kept as a pointer, so the name passed in must outlive this object; the tests pass
    // string literals.
    ~EnvVar() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(Paths, DriveRootMapsIntoXdgDataHome) {
    // The trailing slash must not be doubled: "/srv/data/" yields "/srv/data/radio-vl".
    EnvVar xdg("XDG_DATA_HOME", "/srv/data/");
    EnvVar home("HOME", "/home/ann");
    EXPECT_EQ(dataFolder(), "/srv/data/radio-vl");
    EXPECT_EQ(mapWindowsPath("C:\\list.txt"), "/srv/data/radio-vl/list.txt");
    // The drive letter matches in either case, and every backslash becomes a slash.
    EXPECT_EQ(mapWindowsPath("c:\\logs\\old\\list.txt"), "/srv/data/radio-vl/logs/old/list.txt");
}

TEST(Paths, DefaultIsUnderHomeWhenXdgIsUnsetEmptyOrRelative) {
    EnvVar home("HOME", "/home/ann");
    // The cast lets the braced list deduce const char*, so nullptr can sit beside the string
    // literals.
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        SCOPED_TRACE(value ? value : "(unset)");
        EnvVar xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(mapWindowsPath("C:\\list.txt"), "/home/ann/.local/share/radio-vl/list.txt");
    }
}

TEST(Paths, NamesWithoutDriveOnlyChangeSlashes) {
    EXPECT_EQ(mapWindowsPath("/tmp/x\\y.txt"), "/tmp/x/y.txt");
    EXPECT_EQ(mapWindowsPath("list.txt"), "list.txt");
    EXPECT_EQ(mapWindowsPath(""), "");
}

} // namespace
