// The TitleSearch sub-scheme behind a real container: a click reads the
// title box and opens the search address with the title percent-encoded.
#include "title/title_search.h"

#include "platform/os/shell_open.h"

#include "../support/fake_xdg_open.h"
#include "title_box.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

struct TitleSearch {
    FakeTitleBox titleEdit;
    THIMultiElement container;
    TitleSearch() {
        // The container's only data input reads the fake box's text, which is where the sub-scheme
        // finds the title on a click.
        container.dataInput.resize(1);
        container.dataInput[0] = titleEdit.textLink();
        container.bindFactory(&TClassMultiElement_25CA7E0::createInstance);
        enableDispatch();
    }
    ~TitleSearch() { disableDispatch(); }
    // A null event on input 0 acts as the click.
    void click() { fireNull(makeLink<&THIMultiElement::input>(&container, 0)); }
};

// Records launches in place of xdg-open.
struct Launches {
    std::vector<std::string> urls;
    Launches() {
        // The hook takes the place of launching. The destructor clears it, so the test that makes
        // no Launches goes through xdg-open on PATH.
        setShellOpenHook([this](const std::string& u) { urls.push_back(u); });
    }
    ~Launches() { setShellOpenHook(nullptr); }
};

// Letters, digits and -._~ pass through unchanged. Every other byte becomes %XX in capitals: each
// UTF-8 byte, control bytes, and the percent sign itself (100% gives 100%25). A space becomes %20,
// not '+'. An empty title still opens the search with an empty query.
TEST(TitleSearch, TheTitleIsPercentEncodedIntoTheQuery) {
    struct Case {
        std::string title, text;
    };
    const Case cases[] = {
        {"Artist - Song", "Artist%20-%20Song"},
        {"", ""},
        {"AC&DC", "AC%26DC"},
        {"Track #1", "Track%20%231"},
        {"a+b=c?d/e;f", "a%2Bb%3Dc%3Fd%2Fe%3Bf"},
        {"100% %1 %%", "100%25%20%251%20%25%25"},
        {"\x01", "%01"},
        {"Кино", "%D0%9A%D0%B8%D0%BD%D0%BE"},
        {"it's \"x\"", "it%27s%20%22x%22"},
        {"line\r\nbreak", "line%0D%0Abreak"},
        {"-._~AZaz09", "-._~AZaz09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Launches is made before the container, so the hook is still in place while the container
        // exists.
        Launches launches;
        TitleSearch search;
        search.titleEdit.text = c.title;
        search.click();
        EXPECT_EQ(launches.urls,
                  std::vector<std::string>{"https://yandex.ru/search/?text=" + c.text + "&lr=55"});
    }
}

TEST(TitleSearch, EachClickReadsTheTitleAfreshAndOpensANewSearch) {
    Launches launches;
    TitleSearch search;
    search.titleEdit.text = "Song";
    // Repeating the same title gives a second launch; nothing is dropped as a duplicate.
    search.click();
    search.click();
    search.titleEdit.text = "Other";
    search.click();
    EXPECT_EQ(launches.urls, (std::vector<std::string>{
                                 "https://yandex.ru/search/?text=Song&lr=55",
                                 "https://yandex.ru/search/?text=Song&lr=55",
                                 "https://yandex.ru/search/?text=Other&lr=55",
                             }));
}

TEST(TitleSearch, AFakeXdgOpenOnPathReceivesTheAddress) {
    // Line::Address makes the fake log the address alone, so the expected text is just the address
    // and a newline.
    FakeXdgOpen fake(FakeXdgOpen::Line::Address);

    TitleSearch search;
    search.titleEdit.text = "Кино & Co #2";
    search.click();

    const std::string got = fake.waitForLines(1);
    EXPECT_EQ(got, "https://yandex.ru/search/?text=%D0%9A%D0%B8%D0%BD%D0%BE%20%26%20Co%20%232"
                   "&lr=55\n");
}

} // namespace
