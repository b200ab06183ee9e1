// The clock feature: the local time, once a second.
#include "shell/features.h"

void setUpClock(const PlayerElements& e) {
    setUpTimer(e.ClockTimer, 1000);
    if (THITime* time = e.Clock)
        time->format = "h:m:s";
}

void wireClock(const PlayerElements& e, LinkPlan& links) {
    // clang-format off
    links.add(31, *e.ClockTimer, "onTimer", e.ClockTimer->onTimer, door<&THILabel::setText>(e.ClockLabel, 0, "setText"));
    links.add(32, *e.ClockLabel, "textInput", e.ClockLabel->textInput, door<&THITime::now>(e.Clock, 0, "now"));
    // clang-format on
}
