// TClassMultiElement_25C9E40 is the StationUrls container's inner scheme.
// Construction of the StationUrls instance: bridge, elements, links.
#include "stations/station_urls.h"

#include "stations/channels.h"

TClassMultiElement_25C9E40::TClassMultiElement_25C9E40(const MultiParents& parents) {
    parent = parents.parentSchema;
    EditMulti = new THIEditMulti;
    EditMulti->entry.resize(1);

    ChannelUrl0 = std::make_unique<THIDoData>();
    ChannelUrl0->constant = TData::Str(channelUrl(0));
    ChannelUrl1 = std::make_unique<THIDoData>();
    ChannelUrl1->constant = TData::Str(channelUrl(1));
    ChannelUrl2 = std::make_unique<THIDoData>();
    ChannelUrl2->constant = TData::Str(channelUrl(2));
    ChannelUrl3 = std::make_unique<THIDoData>();
    ChannelUrl3->constant = TData::Str(channelUrl(3));
    ChannelRouter = std::make_unique<THIIndexToChanel>();
    ChannelRouter->setChannelCount(kChannelCount);
    UrlHub = std::make_unique<THIHub>();
    UrlHub->inputCount = 4;
    UrlHub->setOutputCount(1);

    EditMulti->container = parents.container;
    EditMulti->scheme = this;
    bridge = EditMulti;

    THIDoData* constants[] = {ChannelUrl0.get(), ChannelUrl1.get(), ChannelUrl2.get(),
                              ChannelUrl3.get()};
    EditMulti->entry[0] = makeLink<&THIIndexToChanel::route>(ChannelRouter.get());
    for (uint16_t i = 0; i < kChannelCount; ++i)
        constants[i]->onSend = makeLink<&THIHub::in>(UrlHub.get(), i);
    for (uint16_t i = 0; i < kChannelCount; ++i)
        ChannelRouter->channel[i] = makeLink<&THIDoData::send>(constants[i]);
    UrlHub->out[0] = EditMulti->exitLink(0);
}

// The members go in reverse order (UrlHub first); the base then deletes the bridge.
TClassMultiElement_25C9E40::~TClassMultiElement_25C9E40() = default;

THIEditMulti* TClassMultiElement_25C9E40::createInstance(const MultiParents& parents) {
    return (new TClassMultiElement_25C9E40(parents))->bridge;
}
