// THIMessage: the error box and the about box as the program sets them up,
// shown through the message-box hook.
#include "elements/message.h"
#include "graph/dispatcher.h"
#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// One record per hook call, holding exactly what the box would have displayed.
struct Shown {
    std::string text;
    std::string caption;
    BoxIcon icon;
};

// Appends in call order, so the expected lists fix that the result comes before ok.
class Events : public Element {
public:
    std::vector<std::string> seen;
    void result(TData& value, uint16_t) { seen.push_back("result=" + toStr(value)); }
    void ok(TData&, uint16_t) { seen.push_back("ok"); }
};

const char* const AboutText = "Радио VL v 2.4.2\r\n\r\nПрограмма предназначена\r\nдля "
                              "прослушивания радиостанции\r\nVelmora FM.";
} // namespace

// The hook stands in for the real box: each call is recorded and answered with the current value
// of pressed as the code of the button that was hit.
class MessageBox : public ::testing::Test {
protected:
    std::vector<Shown> shown;
    int pressed = 1; // the code of the button the box reports
    void SetUp() override {
        setMessageBoxHook(
            [this](const std::string& text, const std::string& caption, BoxIcon icon) {
                shown.push_back({text, caption, icon});
                return pressed;
            });
        enableDispatch();
    }
    // The hook's lambda captures this, so it has to be cleared before the fixture is destroyed or
    // a later box would write into a dead vector.
    void TearDown() override {
        disableDispatch();
        setMessageBoxHook(nullptr);
    }
};

TEST_F(MessageBox, ErrorBoxTakesItsTextFromTheCall) {
    THIMessage errorBox;
    // The text setting is left empty, so the carried "Ошибка № 23" becomes the text, while the
    // caption and icon come from the settings.
    errorBox.caption = "Ошибка";
    errorBox.icon = 1;
    TData v = TData::Str("Ошибка № 23");
    errorBox.show(v, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Ошибка № 23");
    EXPECT_EQ(shown[0].caption, "Ошибка");
    EXPECT_EQ(shown[0].icon, BoxIcon::Error);
    // Icon setting 1 maps to BoxIcon::Error, and flags() reports 0x10 for it.
    EXPECT_EQ(errorBox.flags(), 0x10u);
}

TEST_F(MessageBox, AboutBoxShowsItsFiveLines) {
    THIMessage aboutBox;
    aboutBox.text = AboutText;
    aboutBox.caption = "Справка";
    aboutBox.icon = 4;
    TData click; // a button click carries no value
    aboutBox.show(click, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Радио VL v 2.4.2\r\n\r\nПрограмма предназначена\r\nдля "
                             "прослушивания радиостанции\r\nVelmora FM.");
    EXPECT_EQ(shown[0].caption, "Справка");
    EXPECT_EQ(shown[0].icon, BoxIcon::Information);
    // Icon setting 4 maps to BoxIcon::Information, with flags 0x40.
    EXPECT_EQ(aboutBox.flags(), 0x40u);
}

// A non-empty text setting beats the carried string, which is then used as the caption because the
// caption setting is empty. The icon is never set, which gives BoxIcon::None.
TEST_F(MessageBox, SettingsWinOverTheCarriedValueAndCaptionFallsBackToIt) {
    THIMessage box;
    box.text = "fixed";
    TData v = TData::Str("from the call");
    box.show(v, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "fixed");
    EXPECT_EQ(shown[0].caption, "from the call");
    EXPECT_EQ(shown[0].icon, BoxIcon::None);
}

// The result carries the code the box reported; only OK (1) fires onOk.
TEST_F(MessageBox, AfterTheBoxTheResultThenThePressedButtonsEvent) {
    const struct {
        int pressed;
        std::vector<std::string> seen;
    } cases[] = {
        {1, {"result=1", "ok"}}, // OK
        {2, {"result=2"}},       // Cancel
        {7, {"result=7"}},       // No
        {0, {"result=0"}},       // the box could not be shown
    };
    // A fresh box and Events in each case keep earlier results out of the comparison.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        THIMessage box;
        Events events;
        box.text = "t";
        box.onResult = makeLink<&Events::result>(&events);
        box.onOk = makeLink<&Events::ok>(&events);
        // The lambda reads pressed when show runs, so it must be set before the call.
        pressed = c.pressed;
        TData v;
        box.show(v, 0);
        EXPECT_EQ(events.seen, c.seen);
    }
}
