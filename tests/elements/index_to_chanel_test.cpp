/*
 * Checks that THIIndexToChanel fires exactly one of its four channel outputs, chosen by an index,
 * and fires none when the index is out of range. Each case builds its own DispatchOn and Router
 * inside the loop, so the per-case size checks on journal() see only that case's events. The index
 * comes from the carried value unless IndexInput is linked. What reaches the chosen channel is the
 * rest of a value list, or the whole value when a linked input supplied the index.
 */
#include "elements/index_to_chanel.h"

#include "../graph/recorder.h"

#include <gtest/gtest.h>

namespace {

struct Router {
    THIIndexToChanel router;
    Recorder c0{"c0"}, c1{"c1"}, c2{"c2"}, c3{"c3"};
    Router() {
        // The count is set before channel[0..3] are assigned, since those assignments index into
        // the outputs it makes.
        router.setChannelCount(4);
        router.channel[0] = c0.in();
        router.channel[1] = c1.in();
        router.channel[2] = c2.in();
        router.channel[3] = c3.in();
    }
    // Routing goes through fireEvent on a link rather than a direct call, so the dispatch path is
    // exercised as it is in the wired program.
    void route(TData v) { fireEvent(makeLink<&THIIndexToChanel::route>(&router), v); }
};

TEST(THIIndexToChanel, TheIndexPicksOneOutputAndOutOfRangePicksNone) {
    struct Case {
        TData value;
        std::string fired; // "" for nothing
    };
    // A string that reads as a number picks that channel ("2" gives c2), while "x" and Null both
    // pick c0, so a value with no number in it acts as index 0.
    const Case cases[] = {
        {TData::Int(0), "c0"},   {TData::Int(1), "c1"},   {TData::Int(2), "c2"},
        {TData::Int(3), "c3"},   {TData::Int(-1), ""},    {TData::Int(4), ""},
        {TData::Str("2"), "c2"}, {TData::Str("x"), "c0"}, {TData::Null(), "c0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toStr(c.value) + " kind " + std::to_string(c.value.kind));
        DispatchOn on;
        Router r;
        r.route(c.value);
        if (c.fired.empty()) {
            EXPECT_TRUE(journal().empty());
        } else {
            ASSERT_EQ(journal().size(), 1u);
            EXPECT_EQ(journal()[0].who, c.fired);
            EXPECT_EQ(journal()[0].kind, DataKind::Null); // nothing remains of a one-item value
        }
    }
}

TEST(THIIndexToChanel, TheRestOfAValueListIsSentOn) {
    DispatchOn on;
    Router r;
    TData rest = TData::Str("payload");
    TData v = TData::Int(3);
    // The second list item rides behind the index: 3 picks c3 and "payload" is what c3 receives.
    v.next = &rest;
    r.route(v);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].who, "c3");
    EXPECT_EQ(journal()[0].text, "payload");
}

TEST(THIIndexToChanel, LinkedIndexInputWinsOverTheValue) {
    DispatchOn on;
    Router r;
    Recorder index("index");
    index.answer = TData::Int(1);
    // The getter answers 1, so the carried "keep" is not used as an index and arrives whole at c1.
    r.router.IndexInput = index.getter();
    r.route(TData::Str("keep"));
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].who, "c1");
    EXPECT_EQ(journal()[0].text, "keep");
}

} // namespace
