// The StationUrls sub-scheme behind a real container, as the schema builds it.
#include "stations/channels.h"
#include "stations/station_urls.h"

#include "../graph/recorder.h"

#include <gtest/gtest.h>

namespace {

struct StationUrls {
    THIMultiElement container;
    Recorder urlMemory{"UrlMemory"};
    StationUrls() {
        container.output.resize(1);
        container.output[0] = urlMemory.in();
        container.bindFactory(&TClassMultiElement_25C9E40::createInstance);
    }
    void pick(TData v) { fireEvent(makeLink<&THIMultiElement::input>(&container, 0), v); }
};

// The four addresses as the station publishes them, around the host the
// build was configured with ("radio.velmora.fm" by default).
#define CHANNEL_URL(port) "http://" BUILT_STATION_HOST ":" #port "/128"

TEST(StationUrls, ChannelIndexGivesItsUrlAndOutOfRangeGivesNothing) {
    struct Case {
        TData index;
        std::string url; // "" for nothing sent
    };
    const Case cases[] = {
        {TData::Int(0), CHANNEL_URL(8051)},
        {TData::Int(1), CHANNEL_URL(8052)},
        {TData::Int(2), CHANNEL_URL(8053)},
        {TData::Int(3), CHANNEL_URL(8054)},
        {TData::Int(-1), ""},
        {TData::Int(4), ""},
        {TData::Int(7), ""},
        {TData::Str("3"), CHANNEL_URL(8054)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toStr(c.index));
        DispatchOn on;
        StationUrls urls;
        urls.pick(c.index);
        if (c.url.empty()) {
            EXPECT_TRUE(journal().empty());
        } else {
            ASSERT_EQ(journal().size(), 1u);
            EXPECT_EQ(journal()[0].kind, DataKind::Str);
            EXPECT_EQ(journal()[0].text, c.url);
        }
    }
}

TEST(StationUrls, ChannelUrlWritesTheAddressesOut) {
    EXPECT_EQ(stationHost(), BUILT_STATION_HOST);
    EXPECT_EQ(channelUrl(0), CHANNEL_URL(8051));
    EXPECT_EQ(channelUrl(3), CHANNEL_URL(8054));
    EXPECT_EQ(channelUrl(-1), "");
    EXPECT_EQ(channelUrl(4), "");
}

TEST(StationUrls, InstanceHasItsElementsAndNoDataInput) {
    DispatchOn on;
    StationUrls urls;
    auto* scheme = static_cast<TClassMultiElement_25C9E40*>(urls.container.bridge->scheme);
    EXPECT_EQ(scheme->EditMulti, urls.container.bridge);
    EXPECT_EQ(scheme->UrlHub->outputCount, 1);
    EXPECT_EQ(scheme->ChannelRouter->channel.size(), 4u);
    // An inner data request through fetch answers NoLink: no data inputs.
    TData asked = TData::Null();
    readData(urls.container.bridge->fetchLink(0), asked);
    EXPECT_EQ(asked.dataKind(), DataKind::NoLink);
}

} // namespace
