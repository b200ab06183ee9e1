// The station feature: a pick in the channel box reopens and plays that
// channel.
#include "shell/features.h"

#include "stations/channels.h"
#include "stations/station_urls.h"

namespace stations {

void setUpUrlMemory(THIMemory& urlMemory) {
    urlMemory.setInitialValue(TData::Str(channelUrl(0)));
}

void setUpHub(THIHub& hub) {
    ::setUpHub(hub, 1, 4);
}

void setUpFirstStation(THIDoData& firstStation) {
    firstStation.constant = TData::Str("0");
}

void wire(const Parts& p, LinkPlan& links) {
    // clang-format off
    links.add(33, p.combo, "onSelChange", p.combo.onSelChange, door<&THIHub::in>(&p.hub, 0, "in"));
    links.add(34, p.urls, "output0", p.urls.output[0], door<&THIMemory::store>(&p.urlMemory, 0, "store"));
    links.add(35, p.hub, "out0", p.hub.out[0], door<&THIMultiElement::input>(&p.urls, 0, "input"));
    links.add(36, p.hub, "out1", p.hub.out[1], door<&THIHub::in>(&p.openHub, kOpenHubStation, "in"));
    links.add(37, p.hub, "out2", p.hub.out[2], door<&THIHub::in>(&p.volumeResetHub, 0, "in"));
    links.add(38, p.hub, "out3", p.hub.out[3], door<&THIHub::in>(&p.playHub, kPlayHubStation, "in"));
    links.add(49, p.firstStation, "onSend", p.firstStation.onSend, door<&THIComboBox::select>(&p.combo, kComboSelect, "select"));
    // clang-format on
}

void bindUrls(THIMultiElement& urls) {
    urls.bindFactory(TClassMultiElement_25C9E40::createInstance);
}

} // namespace stations
