// TClassMultiElement_25C9E40 is the StationUrls container's inner scheme.
// Its inner elements and links.
#include "stations/station_urls.h"

// An index enters ChannelRouter, which fires channel i. That sends ChannelUrl[i]'s URL into UrlHub
// input i, and UrlHub's output leaves through exit 0.
TClassMultiElement_25C9E40::TClassMultiElement_25C9E40(const MultiParents& parents)
    : SubScheme(parents, 1) {
    for (int i = 0; i < kChannelCount; ++i) {
        ChannelUrl[i] = std::make_unique<THIDoData>();
        ChannelUrl[i]->constant = TData::Str(channelUrl(i));
    }
    ChannelRouter = std::make_unique<THIIndexToChanel>();
    ChannelRouter->setChannelCount(kChannelCount);
    UrlHub = std::make_unique<THIHub>();
    // UrlHub's four inputs match the four channels, so hub input i takes channel i's URL.
    UrlHub->inputCount = 4;
    UrlHub->setOutputCount(1);

    EditMulti->entry[0] = makeLink<&THIIndexToChanel::route>(ChannelRouter.get());
    for (uint16_t i = 0; i < kChannelCount; ++i)
        ChannelUrl[i]->onSend = makeLink<&THIHub::in>(UrlHub.get(), i);
    for (uint16_t i = 0; i < kChannelCount; ++i)
        ChannelRouter->channel[i] = makeLink<&THIDoData::send>(ChannelUrl[i].get());
    UrlHub->out[0] = EditMulti->exitLink(0);
}
