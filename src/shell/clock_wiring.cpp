// The clock feature: the local time, once a second.
#include "shell/features.h"

namespace clockface {

void setUpTimer(THITimer& timer) {
    timer.interval = 1000;
    timer.autoStop = 0;
    timer.catchUp = 0;
    timer.setEnabled(true);
}

void setUpTime(THITime& time) {
    time.format = "h:m:s";
}

void wire(const Parts& p, LinkPlan& links) {
    // clang-format off
    links.add(31, p.timer, "onTimer", p.timer.onTimer, door<&THILabel::setText>(&p.label, 0, "setText"));
    links.add(32, p.label, "textInput", p.label.textInput, door<&THITime::now>(&p.time, 0, "now"));
    // clang-format on
}

} // namespace clockface
