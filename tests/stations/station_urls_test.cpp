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

TEST(StationUrls, ChannelIndexGivesItsUrlAndOutOfRangeGivesNothing) {
    const std::string host = stationHost();
    struct Case {
        TData index;
        std::string url; // "" for nothing sent
    };
    const Case cases[] = {
        {TData::Int(0), "http://" + host + ":8051/128"},
        {TData::Int(1), "http://" + host + ":8052/128"},
        {TData::Int(2), "http://" + host + ":8053/128"},
        {TData::Int(3), "http://" + host + ":8054/128"},
        {TData::Int(-1), ""},
        {TData::Int(4), ""},
        {TData::Int(7), ""},
        {TData::Str("3"), "http://" + host + ":8054/128"},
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

TEST(StationUrls, BuiltHostIsTheDefaultUnlessConfigured) {
    EXPECT_FALSE(stationHost().empty());
    EXPECT_EQ(channelUrl(0), "http://" + stationHost() + ":8051/128");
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
