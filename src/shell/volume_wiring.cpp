// The volume feature: settings and links.
#include "shell/features.h"

namespace volume {

void setUpSetter(THISND_ChannelAttribute& setter) {
    setter.Attribute = THISND_ChannelAttribute::Volume;
}

void setUpScale(THIMath& scale) {
    scale.operation = THIMath::Division;
    scale.op1 = 0.0;
    scale.op2 = 100.0; // slider positions 0..100 become 0.0..1.0
    scale.resultKind = THIMath::RealResult;
}

void setUpHub(THIHub& hub) {
    ::setUpHub(hub, 1, 2);
}

void setUpDefault(THIDoData& defaultPosition) {
    defaultPosition.constant = TData::Str("100");
}

void setUpResetHub(THIHub& resetHub) {
    ::setUpHub(resetHub, 1, 2);
}

void setUpLabelHub(THIHub& labelHub) {
    ::setUpHub(labelHub, 2, 1);
}

void setUp(const Parts& p) {
    setUpSetter(p.setter);
    setUpScale(p.scale);
    setUpHub(p.hub);
    setUpDefault(p.defaultPosition);
    setUpResetHub(p.resetHub);
    setUpLabelHub(p.labelHub);
}

void wire(const Parts& p, LinkPlan& links) {
    // clang-format off
    links.add(3, p.scale, "onResult", p.scale.onResult, door<&THISND_ChannelAttribute::SetValue>(&p.setter, 0, "SetValue"));
    links.add(4, p.bar, "onPosition", p.bar.onPosition, door<&THIHub::in>(&p.hub, 0, "in"));
    links.add(5, p.label, "textInput", p.label.textInput, door<&THIScrollBar::position>(&p.bar, 0, "position"));
    links.add(6, p.hub, "out0", p.hub.out[0], door<&THIMath::calculate>(&p.scale, 0, "calculate"));
    links.add(7, p.hub, "out1", p.hub.out[1], door<&THIHub::in>(&p.labelHub, kVolumeLabelHubSlider, "in"));
    links.add(40, p.defaultPosition, "onSend", p.defaultPosition.onSend, door<&THIScrollBar::setPosition>(&p.bar, 0, "setPosition"));
    links.add(41, p.resetHub, "out0", p.resetHub.out[0], door<&THIDoData::send>(&p.defaultPosition, 0, "send"));
    links.add(42, p.resetHub, "out1", p.resetHub.out[1], door<&THIHub::in>(&p.labelHub, kVolumeLabelHubReset, "in"));
    links.add(43, p.labelHub, "out0", p.labelHub.out[0], door<&THILabel::setText>(&p.label, 0, "setText"));
    // clang-format on
}

} // namespace volume
