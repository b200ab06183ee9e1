// Puts a fake xdg-open first on PATH for the fixture's lifetime; it appends
// one line for each launch to a log the test reads: "N|ADDRESS" (N the number
// of arguments it got), or the address alone.
#pragma once

#include "file_text.h"
#include "temp_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

class FakeXdgOpen {
public:
    enum class Line { CountAndAddress, Address };

    explicit FakeXdgOpen(Line line = Line::CountAndAddress) {
        m_log = m_tmp / "opened.log";
        const std::string script = m_tmp / "xdg-open";
        const char* format = line == Line::CountAndAddress ? "printf '%s|%s\\n' \"$#\" \"$1\""
                                                           : "printf '%s\\n' \"$1\"";
        std::ofstream(script) << "#!/bin/sh\n" << format << " >> '" << m_log << "'\n";
        chmod(script.c_str(), 0755);
        const char* path = std::getenv("PATH");
        m_oldPath = path ? path : "/usr/bin:/bin";
        setenv("PATH", (m_tmp.path() + ":" + m_oldPath).c_str(), 1);
    }
    ~FakeXdgOpen() { setenv("PATH", m_oldPath.c_str(), 1); }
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
