// Puts the tests' fake xdg-open (tests/support/bin/xdg-open, which the
// end-to-end tests use too) first on PATH for the fixture's lifetime; it
// appends one line for each launch to a log in the fixture's folder:
// "N|ADDRESS" (N the number of arguments it got), or the address alone.
// A test target that includes this passes RADIO_VL_TEST_SUPPORT, the
// tests/support folder.
#pragma once

#include "file_text.h"
#include "temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class FakeXdgOpen {
public:
    enum class Line { CountAndAddress, Address };

    explicit FakeXdgOpen(Line line = Line::CountAndAddress) {
        m_log = m_tmp / "opened.log";
        setenv("FAKE_XDG_OPEN_LOG", m_log.c_str(), 1);
        if (line == Line::CountAndAddress)
            setenv("FAKE_XDG_OPEN_COUNT", "1", 1);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(RADIO_VL_TEST_SUPPORT "/bin:") + m_oldPath).c_str(), 1);
    }
    ~FakeXdgOpen() {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("FAKE_XDG_OPEN_COUNT");
        unsetenv("FAKE_XDG_OPEN_LOG");
    }
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    // Waits (generously) until `count` launches are logged and returns the log.
    std::string waitForLines(size_t count) const {
        for (int i = 0; i < 1000; ++i) {
            const std::string text = fileText(m_log);
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count)
                return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "(timed out)";
    }
    const TempFolder& folder() const { return m_tmp; }

private:
    TempFolder m_tmp;
    std::string m_log;
    std::string m_oldPath;
};
