// The station feature: a pick in the channel box reopens and plays that
// channel.
#include "shell/features.h"

#include "stations/channels.h"
#include "stations/station_urls.h"

// UrlMemory is given the first channel's URL, so it holds an address before any pick is made.
void setUpStations(const PlayerElements& e) {
    setUpContainer(e.StationUrls, 1, 0);
    if (THIMemory* urlMemory = e.UrlMemory)
        urlMemory->setInitialValue(TData::Str(channelUrl(0)));
    // StationHub's four outputs store the picked channel's URL, open the stream, reset the volume
    // and play.
    setUpHub(e.StationHub, 1, 4);
    if (THIDoData* firstStation = e.FirstStation)
        firstStation->constant = TData::Str("0");
}

void wireStations(const PlayerElements& e, LinkPlan& links) {
    // clang-format off
    links.add(33, *e.StationCombo, "onSelChange", e.StationCombo->onSelChange, door<&THIHub::in>(e.StationHub, 0, "in"));
    // The container's output carries the picked channel's URL into UrlMemory, where the stream's
    // UrlInput reads it.
    links.add(34, *e.StationUrls, "output0", e.StationUrls->output[0], door<&THIMemory::store>(e.UrlMemory, 0, "store"));
    links.add(35, *e.StationHub, "out0", e.StationHub->out[0], door<&THIMultiElement::input>(e.StationUrls, 0, "input"));
    links.add(36, *e.StationHub, "out1", e.StationHub->out[1], door<&THIHub::in>(e.OpenHub, kOpenHubStation, "in"));
    links.add(37, *e.StationHub, "out2", e.StationHub->out[2], door<&THIHub::in>(e.VolumeResetHub, 0, "in"));
    links.add(38, *e.StationHub, "out3", e.StationHub->out[3], door<&THIHub::in>(e.PlayHub, kPlayHubStation, "in"));
    links.add(49, *e.FirstStation, "onSend", e.FirstStation->onSend, door<&THIComboBox::select>(e.StationCombo, kComboSelect, "select"));
    // clang-format on
}

// Gives the StationUrls container the factory for its inner scheme of channel constants.
void bindUrls(THIMultiElement& urls) {
    urls.bindFactory(TClassMultiElement_25C9E40::createInstance);
}
