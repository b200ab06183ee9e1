// TClassMultiElement_25C9E40 is the StationUrls container's inner scheme.
// Construction of the StationUrls instance: bridge, elements, links.
#include "stations/station_urls.h"

TClassMultiElement_25C9E40::TClassMultiElement_25C9E40(const MultiParents& parents) {
    parent = parents.parentSchema;
    EditMulti = new THIEditMulti;
    EditMulti->entry.resize(1);

    for (int i = 0; i < kChannelCount; ++i) {
        ChannelUrl[i] = std::make_unique<THIDoData>();
        ChannelUrl[i]->constant = TData::Str(channelUrl(i));
    }
    ChannelRouter = std::make_unique<THIIndexToChanel>();
    ChannelRouter->setChannelCount(kChannelCount);
    UrlHub = std::make_unique<THIHub>();
    UrlHub->inputCount = 4;
    UrlHub->setOutputCount(1);

    EditMulti->container = parents.container;
    EditMulti->scheme = this;
    bridge = EditMulti;

    EditMulti->entry[0] = makeLink<&THIIndexToChanel::route>(ChannelRouter.get());
    for (uint16_t i = 0; i < kChannelCount; ++i)
        ChannelUrl[i]->onSend = makeLink<&THIHub::in>(UrlHub.get(), i);
    for (uint16_t i = 0; i < kChannelCount; ++i)
        ChannelRouter->channel[i] = makeLink<&THIDoData::send>(ChannelUrl[i].get());
    UrlHub->out[0] = EditMulti->exitLink(0);
}

// The members go in reverse order (UrlHub first, ChannelUrl3 before
// ChannelUrl0); the base then deletes the bridge.
TClassMultiElement_25C9E40::~TClassMultiElement_25C9E40() = default;

THIEditMulti* TClassMultiElement_25C9E40::createInstance(const MultiParents& parents) {
    return (new TClassMultiElement_25C9E40(parents))->bridge;
}
