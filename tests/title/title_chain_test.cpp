// The title chain as the schema wires it, built by the schema's own title
// step: StreamHub -> TagReader -> TitleCharset -> title box; TitleCleaner on
// the box; TitleLog appends the box's text and saves it. The library is the
// recording fake, the box a stand-in that keeps every text it is given.
// Files live under a temporary XDG_DATA_HOME.
#include "platform/os/background_save.h"
#include "shell/features.h"

#include "../audio/fake_snd.h"
#include "../support/file_text.h"
#include "../support/temp_folder.h"
#include "title_box.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct TitleChain {
    TempFolder tmp;
    FakeSnd snd;
    uint32_t channelHandle = 7;
    FakeTitleBox titleEdit;
    THISND_ChannelEnumTags tagReader;
    THIHub streamHub;
    THIMultiElementEx titleCleaner;
    THIDoData logSaveName;
    THIDoData logLoadName;
    THIStrList titleLog;
    THICharset titleCharset;
    std::optional<std::string> metadata; // nullopt: the library answers null

    TitleChain() {
        setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
        tagReader.Channel = &channelHandle;
        const PlayerElements e{.TagReader = &tagReader,
                               .StreamHub = &streamHub,
                               .TitleCleaner = &titleCleaner,
                               .LogSaveName = &logSaveName,
                               .LogLoadName = &logLoadName,
                               .TitleLog = &titleLog,
                               .TitleCharset = &titleCharset};
        setUpTitle(e);
        LinkPlan links;
        wireTitle(e, {titleEdit.showDoor(), titleEdit.textDoor()}, links);
        links.make();
        bindCleaner(titleCleaner);
        enableDispatch();
    }
    ~TitleChain() {
        disableDispatch();
        unsetenv("XDG_DATA_HOME");
    }
    void run() {
        snd.tags = metadata ? metadata->c_str() : nullptr;
        fireNull(makeLink<&THIHub::in>(&streamHub));
    }
    // The file as it is once the title log's saves have reached the disk.
    std::string logFile() {
        waitForSaves();
        return fileText(tmp / "radio-vl/list.txt");
    }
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
        chain.metadata = c.metadata;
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
    chain.metadata = "StreamTitle='One';";
    chain.run();
    chain.run(); // the same title again is logged again
    chain.metadata = "StreamTitle='Два';";
    chain.run();
    EXPECT_EQ(chain.logFile(), "One\r\nOne\r\nДва\r\n");
}

} // namespace
