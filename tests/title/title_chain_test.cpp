// The title chain as the schema wires it: StreamHub -> tag reader ->
// TitleCharset -> title box; TitleCleaner on the box; TitleLog appends the
// box's text and saves it. Files live under a temporary XDG_DATA_HOME.
#include "title/title_cleaner.h"

#include "elements/charset.h"
#include "elements/str_list.h"
#include "graph/wiring.h"
#include "platform/os/background_save.h"

#include "../os/temp_folder.h"
#include "title_box.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The file as it is once the title log's saves have reached the disk.
std::string slurp(const std::string& path) {
    waitForSaves();
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TitleChain {
    TempFolder tmp;
    FakeTagReader tagReader;
    FakeTitleBox titleEdit;
    THIHub streamHub;
    THIMultiElementEx titleCleaner;
    THIDoData logSaveName;
    THIStrList titleLog;
    THICharset titleCharset;

    TitleChain() {
        setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
        streamHub.inputCount = 1;
        streamHub.setOutputCount(3);
        titleCleaner.output.resize(1);
        titleCleaner.dataInput.resize(1);
        logSaveName.constant = TData::Str("C:\\list.txt");
        titleCharset.Mode = THICharset::kUtf8ToAnsi;

        tagReader.TagFound = makeLink<&THICharset::convert>(&titleCharset);
        streamHub.out[0] = makeLink<&FakeTagReader::ReadTags>(&tagReader);
        streamHub.out[1] = makeLink<&THIMultiElementEx::input>(&titleCleaner, 0);
        streamHub.out[2] = makeLink<&THIStrList::add>(&titleLog);
        titleCleaner.output[0] = titleEdit.setTextLink();
        titleCleaner.dataInput[0] = titleEdit.textLink();
        logSaveName.onSend = makeLink<&THIStrList::save>(&titleLog, 5);
        titleLog.onChange = makeLink<&THIDoData::send>(&logSaveName);
        titleLog.StrInput = titleEdit.textLink();
        titleCharset.onResult = titleEdit.setTextLink();

        titleCleaner.bindFactory(&TClassMultiElementEx_25CA050::createInstance);
        enableDispatch();
    }
    ~TitleChain() {
        disableDispatch();
        unsetenv("XDG_DATA_HOME");
    }
    void run() { fireNull(makeLink<&THIHub::in>(&streamHub)); }
    std::string logFile() { return slurp(tmp / "radio-vl/list.txt"); }
};

TEST(TitleChain, MetadataIsShownCutAndLogged) {
    using Texts = std::vector<std::string>;
    struct Case {
        std::string name;
        std::string boxBefore;
        std::optional<std::string> metadata;
        Texts shown; // every text the box is given, in order
    };
    const std::string ab = "StreamTitle='A - B';StreamUrl='';";
    const std::string cyr = "StreamTitle='Кино - Звезда по имени Солнце';";
    const Case cases[] = {
        {"worked example",
         "",
         "StreamTitle='Artist - Song';",
         {"StreamTitle='Artist - Song';", "Artist - Song';", "Artist - Song"}},
        {"stream URL field", "", ab, {ab, "A - B';StreamUrl='';", "A - B';StreamUrl='"}},
        {"Cyrillic UTF-8",
         "",
         cyr,
         {cyr, "Кино - Звезда по имени Солнце';", "Кино - Звезда по имени Солнце"}},
        {"CP1251 bytes",
         "",
         "StreamTitle='\xCA\xE8\xED\xEE - \xC3\xF0\xF3\xEF\xEF\xE0';",
         {"StreamTitle='Кино - Группа';", "Кино - Группа';", "Кино - Группа"}},
        // No metadata: the old text is cut again; 13 characters leave nothing,
        // TailCut then finds an empty text and sends nothing.
        {"no metadata, 13 characters", "Artist - Song", std::nullopt, {""}},
        {"no metadata, longer text", "0123456789ABCDEFGH", std::nullopt, {"DEFGH", "DEF"}},
        // One character left after HeadCut: TailCut leaves it as it is.
        {"one character", "", "StreamTitle='x", {"StreamTitle='x", "x", "x"}},
        {"one character of metadata", "", "x", {"x", ""}},
        // An empty metadata string sends nothing to TitleCharset.
        {"empty metadata", "", "", {}},
        {"empty metadata, old title", "StreamTitle='Old';", "", {"Old';", "Old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TitleChain chain;
        chain.titleEdit.text = c.boxBefore;
        chain.tagReader.metadata = c.metadata;
        chain.run();
        EXPECT_EQ(chain.titleEdit.shown, c.shown);
        const std::string last = c.shown.empty() ? c.boxBefore : c.shown.back();
        EXPECT_EQ(chain.titleEdit.text, last);
        EXPECT_EQ(chain.titleLog.lines, Texts{last});
        EXPECT_EQ(chain.logFile(), last + "\r\n");
    }
}

TEST(TitleChain, EveryRunAppendsToTheLog) {
    TitleChain chain;
    chain.tagReader.metadata = "StreamTitle='One';";
    chain.run();
    chain.run(); // the same title again is logged again
    chain.tagReader.metadata = "StreamTitle='Два';";
    chain.run();
    EXPECT_EQ(chain.logFile(), "One\r\nOne\r\nДва\r\n");
}

} // namespace
