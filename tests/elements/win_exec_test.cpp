/*
 * Checks that shellOpen opens the incoming value's text while FileName is empty, opens FileName
 * whenever it is set, and opens nothing for a Null value; the hook collects each request.
 */
#include "elements/win_exec.h"

#include "platform/os/shell_open.h"

#include "../graph/recorder.h"

#include <gtest/gtest.h>

namespace {

TEST(THIWinExec, OpensTheValuesTextOrTheFileNameAndNothingWhenEmpty) {
    std::vector<std::string> opened;
    setShellOpenHook([&](const std::string& t) { opened.push_back(t); });
    DispatchOn on;
    THIWinExec exec;
    TData url = TData::Str("https://yandex.ru/search/?text=a&lr=55");
    exec.shellOpen(url, 1);
    TData nothing = TData::Null();
    exec.shellOpen(nothing, 1);
    exec.FileName = "/tmp/x.txt";
    TData other = TData::Str("ignored: FileName is not empty");
    exec.shellOpen(other, 1);
    setShellOpenHook(nullptr);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://yandex.ru/search/?text=a&lr=55", "/tmp/x.txt"}));
}

} // namespace
