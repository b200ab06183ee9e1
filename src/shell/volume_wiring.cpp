// The volume feature: settings and links.
#include "shell/features.h"

void setUpVolume(const PlayerElements& e) {
    if (THISND_ChannelAttribute* setter = e.VolumeSetter)
        setter->Attribute = THISND_ChannelAttribute::Volume;
    if (THIMath* scale = e.VolumeScale) {
        scale->operation = THIMath::Division;
        scale->op1 = 0.0;
        scale->op2 = 100.0; // slider positions 0..100 become 0.0..1.0
        scale->resultKind = THIMath::RealResult;
    }
    // VolumeHub's single input is the slider position. Its two outputs feed the scale and the
    // label.
    setUpHub(e.VolumeHub, 1, 2);
    if (THIDoData* defaultPosition = e.VolumeDefault)
        defaultPosition->constant = TData::Str("100");
    setUpHub(e.VolumeResetHub, 1, 2);
    // VolumeLabelHub takes the slider change and the reset on separate inputs, and both end in the
    // label's setText.
    setUpHub(e.VolumeLabelHub, 2, 1);
}

void wireVolume(const PlayerElements& e, LinkPlan& links) {
    // clang-format off
    links.add(3, *e.VolumeScale, "onResult", e.VolumeScale->onResult, door<&THISND_ChannelAttribute::SetValue>(e.VolumeSetter, 0, "SetValue"));
    links.add(4, *e.VolumeBar, "onPosition", e.VolumeBar->onPosition, door<&THIHub::in>(e.VolumeHub, 0, "in"));
    // The label's text is read from the bar's position, so it shows the number 0..100 and not the
    // scaled volume.
    links.add(5, *e.VolumeLabel, "textInput", e.VolumeLabel->textInput, door<&THIScrollBar::position>(e.VolumeBar, 0, "position"));
    // Example: position 50 goes through calculate, and 50 / 100 gives 0.5 to SetValue.
    links.add(6, *e.VolumeHub, "out0", e.VolumeHub->out[0], door<&THIMath::calculate>(e.VolumeScale, 0, "calculate"));
    links.add(7, *e.VolumeHub, "out1", e.VolumeHub->out[1], door<&THIHub::in>(e.VolumeLabelHub, kVolumeLabelHubSlider, "in"));
    links.add(40, *e.VolumeDefault, "onSend", e.VolumeDefault->onSend, door<&THIScrollBar::setPosition>(e.VolumeBar, 0, "setPosition"));
    // A reset first sets the bar to 100 through VolumeDefault, then updates the label from out1.
    links.add(41, *e.VolumeResetHub, "out0", e.VolumeResetHub->out[0], door<&THIDoData::send>(e.VolumeDefault, 0, "send"));
    links.add(42, *e.VolumeResetHub, "out1", e.VolumeResetHub->out[1], door<&THIHub::in>(e.VolumeLabelHub, kVolumeLabelHubReset, "in"));
    links.add(43, *e.VolumeLabelHub, "out0", e.VolumeLabelHub->out[0], door<&THILabel::setText>(e.VolumeLabel, 0, "setText"));
    // clang-format on
}
