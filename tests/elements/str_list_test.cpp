// THIStrList wired as the title log is: LogLoadName -> load, onChange ->
// LogSaveName -> save, StrInput -> the title box; files under a temporary
// XDG_DATA_HOME.
#include "elements/str_list.h"

#include "graph/wiring.h"
#include "platform/os/background_save.h"
#include "platform/os/files.h"

#include "../graph/recorder.h"
#include "../support/file_text.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The file as it is once the saves have reached the disk.
std::string savedText(const std::string& path) {
    waitForSaves();
    return fileText(path);
}

class TitleLogTest : public testing::Test {
protected:
    TempFolder tmp;
    std::string folder = tmp / "radio-vl";
    std::string file = folder + "/list.txt";
    Recorder edit{"TitleEdit"};
    THIDoData loadName, saveName;
    THIStrList log;
    DispatchOn on;

    void SetUp() override {
        setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
        loadName.constant = TData::Str("C:\\list.txt");
        saveName.constant = TData::Str("C:\\list.txt");
        TData empty = TData::Str("");
        log.setStrings(empty, 0);
        log.StrInput = edit.getter();
        log.onChange = makeLink<&THIDoData::send>(&saveName);
        loadName.onSend = makeLink<&THIStrList::load>(&log, 4);
        saveName.onSend = makeLink<&THIStrList::save>(&log, 5);
    }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

    void putFile(const std::string& bytes) {
        fs::create_directories(folder);
        std::ofstream(file, std::ios::binary) << bytes;
    }
    void startUp() { fireNull(makeLink<&THIDoData::send>(&loadName)); }
    void addTitle(const std::string& title) {
        edit.answer = TData::Str(title);
        fireNull(makeLink<&THIStrList::add>(&log));
    }
    // What the folder holds besides the lock file that every save takes
    // (so a temporary file left behind shows).
    std::vector<std::string> folderEntries() {
        waitForSaves();
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path() != logLockPath(file))
                names.push_back(e.path().filename().string());
        return names;
    }
};

// Equal bytes; else where they part (a whole 200 KB text would bury it).
testing::AssertionResult sameBytes(const std::string& got, const std::string& expected) {
    if (got == expected)
        return testing::AssertionSuccess();
    const auto at = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    return testing::AssertionFailure()
           << got.size() << " bytes where " << expected.size()
           << " were expected; they part at byte " << (at.first - got.begin());
}

// The file form by hand: each CR LF, LF alone or CR alone becomes CR LF,
// every other byte stays, and a last line without a break gets one.
std::string inFileForm(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the LF that follows ends the line
        out += (text[i] == '\r' || text[i] == '\n') ? std::string("\r\n") : std::string(1, text[i]);
    }
    if (!text.empty() && !text.ends_with('\r') && !text.ends_with('\n'))
        out += "\r\n";
    return out;
}

TEST_F(TitleLogTest, FileIsReadByItsRulesAndWrittenBackAtStartUp) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string name, file;
        Lines lines;
        std::string rewritten;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"CR LF, no final break", "one\r\ntwo", {"one", "two"}, "one\r\ntwo\r\n"},
        {"LF alone breaks", "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
        {"CR alone breaks", "a\rb\r", {"a", "b"}, "a\r\nb\r\n"},
        {"mixed breaks", "a\r\nb\nc\rd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
        {"LF then CR is two breaks", "a\n\rb\n\n", {"a", "", "b", ""}, "a\r\n\r\nb\r\n\r\n"},
        {"empty line kept", "a\r\n\r\nb\r\n", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"one empty line", "\r\n", {""}, "\r\n"},
        {"empty file", "", {}, ""},
        {"zero inside a line", "ab\0cd\r\nef\r\n"s, {"ab\0cd"s, "ef"}, "ab\0cd\r\nef\r\n"s},
        {"zero starts a line",
         "Old 1\r\n\0Old 2\r\nOld 3\r\n"s,
         {"Old 1", "\0Old 2"s, "Old 3"},
         "Old 1\r\n\0Old 2\r\nOld 3\r\n"s},
        {"zero alone at the end", "a\r\n\0"s, {"a", "\0"s}, "a\r\n\0\r\n"s},
        {"CP1251 bytes kept", "\xCA\xE8\xED\xEE\r\n", {"\xCA\xE8\xED\xEE"}, "\xCA\xE8\xED\xEE\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.lines = {"stale"};
        putFile(c.file);
        startUp();
        EXPECT_EQ(log.lines, c.lines);
        EXPECT_EQ(savedText(file), c.rewritten);
    }
}

// Whatever bytes the old log holds, a save loses none of them: only its
// breaks become CR LF, and the new title follows.
TEST_F(TitleLogTest, NoByteOfAnOddLogIsLostBySaves) {
    std::mt19937 random(20);
    std::string noise(200000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() % 256);
    putFile(noise);
    startUp();
    EXPECT_TRUE(sameBytes(savedText(file), inFileForm(noise)));
    addTitle("Кино - Звезда");
    EXPECT_TRUE(sameBytes(savedText(file), inFileForm(noise) + "Кино - Звезда\r\n"));

    // A NUL before a thousand lines keeps all of them.
    std::string thousand = std::string(1, '\0');
    for (int i = 0; i < 1000; ++i)
        thousand += "Song " + std::to_string(i) + "\r\n";
    putFile(thousand);
    startUp();
    EXPECT_EQ(log.lines.size(), 1000u);
    addTitle("New");
    EXPECT_EQ(savedText(file), thousand + "New\r\n");
}

TEST_F(TitleLogTest, TitlesAreAppendedAfterTheOldLinesAndEachAddRewritesTheFile) {
    startUp(); // no file: nothing loaded, nothing written
    EXPECT_FALSE(fs::exists(folder));
    addTitle("Artist - Song"); // a fresh installation: the folder and file appear
    EXPECT_EQ(savedText(file), "Artist - Song\r\n");

    putFile("old 1\r\nold 2\r\n");
    startUp();
    addTitle("Song");
    addTitle("Song"); // repeated titles are logged twice
    addTitle("");     // an empty title is an empty line
    addTitle("Кино");
    EXPECT_EQ(savedText(file), "old 1\r\nold 2\r\nSong\r\nSong\r\n\r\nКино\r\n");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"list.txt"});
}

// Titles come faster than a long log can be written: the saves go to the
// writer thread, and whatever a reader finds meanwhile is one whole earlier
// state of the log, never a mix; once the saves end, the file holds every
// title, in order.
TEST_F(TitleLogTest, TitlesInQuickSuccessionAreAllSavedInOrderAndTheFileIsAlwaysWhole) {
    std::string old;
    std::vector<std::string> all;
    for (int i = 0; i < 20000; ++i) {
        all.push_back("Старая песня " + std::to_string(i));
        old += all.back() + "\r\n";
    }
    putFile(old);
    startUp();
    std::string expected = old;
    for (int i = 0; i < 300; ++i) {
        addTitle("Новая песня " + std::to_string(i));
        expected += "Новая песня " + std::to_string(i) + "\r\n";
        // Read while the writer works: the file is the log as it was after
        // some earlier title (or this one): the old lines, then the first
        // new titles in order, each whole.
        if (i % 10 == 0) {
            std::ifstream in(file, std::ios::binary);
            std::stringstream read;
            read << in.rdbuf();
            const std::string seen = read.str();
            EXPECT_TRUE(seen.size() >= old.size() && expected.starts_with(seen) &&
                        seen.ends_with("\r\n"))
                << "after title " << i << " the file is no whole state of the log (" << seen.size()
                << " bytes)";
        }
    }
    EXPECT_EQ(savedText(file), expected);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"list.txt"}); // no temporary file left
}

TEST_F(TitleLogTest, AFolderInTheWayIsNotLoadedAndSavesFailSilentlyKeepingTheLines) {
    fs::create_directories(file); // a folder named list.txt
    startUp();
    addTitle("a");
    addTitle("b");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"list.txt"}); // no temporary file

    fs::remove(file); // once the way is clear, the next save writes every line
    addTitle("c");
    EXPECT_EQ(savedText(file), "a\r\nb\r\nc\r\n");
}

TEST_F(TitleLogTest, AFileInPlaceOfTheDataFolderFailsSilently) {
    std::ofstream(folder) << "in the way";
    startUp();
    addTitle("a");
    EXPECT_EQ(log.lines, std::vector<std::string>{"a"});
    EXPECT_EQ(savedText(folder), "in the way");
}

TEST_F(TitleLogTest, AnExistingFileThatCannotBeReadIsNeverOverwritten) {
    fs::create_directories(folder);
    // A symlink loop exists but cannot be opened, even by root.
    fs::create_symlink(file, file);
    log.lines = {"kept"};
    startUp();
    EXPECT_EQ(log.lines, std::vector<std::string>{"kept"});
    addTitle("new");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"kept", "new"}));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"list.txt"});

    if (geteuid() != 0) { // a file with no read right (root reads it anyway)
        fs::remove(file);
        putFile("precious\r\n");
        chmod(file.c_str(), 0200);
        THIStrList other;
        other.onChange = makeLink<&THIDoData::send>(&saveName);
        saveName.onSend = makeLink<&THIStrList::save>(&other, 5);
        TData name = TData::Str("C:\\list.txt");
        other.load(name, 4);
        TData none;
        other.add(none, 0);
        fireNull(other.onChange);
        chmod(file.c_str(), 0600);
        EXPECT_EQ(savedText(file), "precious\r\n");
    }
}

// Two lists on one file, as two copies of the player keep it: each save
// adds its own new titles to the file as it is, so both copies' titles are
// all kept, in the order they were saved, after the lines both loaded.
TEST_F(TitleLogTest, TwoListsOnOneFileKeepEveryTitleOfBoth) {
    putFile("Old\r\n");
    startUp(); // this fixture's list: the first copy
    THIStrList other;
    THIDoData otherSave;
    otherSave.constant = TData::Str("C:\\list.txt");
    other.onChange = makeLink<&THIDoData::send>(&otherSave);
    otherSave.onSend = makeLink<&THIStrList::save>(&other, 5);
    TData name = TData::Str("C:\\list.txt");
    other.load(name, 4);
    auto otherAdds = [&](const std::string& title) {
        other.lines.push_back(title);
        fireNull(other.onChange);
    };
    addTitle("Alpha 1");
    otherAdds("Bravo 1");
    otherAdds("Bravo 2");
    addTitle("Alpha 2");
    EXPECT_EQ(savedText(file), "Old\r\nAlpha 1\r\nBravo 1\r\nBravo 2\r\nAlpha 2\r\n");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Old", "Alpha 1", "Alpha 2"}));
}

TEST(SplitLines, SetStringsWithTheEmptyTextLeavesTheListEmpty) {
    THIStrList list;
    list.lines = {"x"};
    TData empty = TData::Str("");
    list.setStrings(empty, 0);
    EXPECT_TRUE(list.lines.empty());
    EXPECT_EQ(joinLines({}), "");
}

} // namespace
