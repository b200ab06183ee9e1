// THIHub, THIDoData and THIMemory.

#include "recorder.h"

#include "graph/wiring.h"

#include <gtest/gtest.h>

// The hub is expected to give each output the value as it arrived: r1 overwrites its value with
// "eaten", yet r3 still logs "title" and the caller's v still reads "title" afterwards.
TEST(Hub, FiresEveryOutputInOrderWithTheValueAsItArrived) {
    DispatchOn on;
    Recorder r0("r0"), r1("r1"), r3("r3");
    // With consumeOnReceive set, take overwrites the value with "eaten" after journaling it, so
    // any later output would see that if the hub shared one value.
    r1.consumeOnReceive = true; // output 1's chain changes its copy
    THIHub hub;
    hub.setOutputCount(4);
    hub.out[0] = r0.in();
    hub.out[1] = r1.in();
    // output 2 stays unset
    hub.out[3] = r3.in();
    TData v = TData::Str("title");
    fireEvent(makeLink<&THIHub::in>(&hub, 1), v);
    // Three entries, not four: the unset output 2 must be skipped without a call or an error.
    ASSERT_EQ(journal().size(), 3u);
    const char* who[] = {"r0", "r1", "r3"};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(journal()[k].who, who[k]);
        EXPECT_EQ(journal()[k].text, "title");
    }
    EXPECT_EQ(v.strValue, "title");
}

// The event's Int 7 is ignored; the sink gets the Str constant, and the recorded index 6 comes
// from the link made by sink.in(6).
TEST(DoData, SendsItsConstantWhateverTheEventCarried) {
    DispatchOn on;
    Recorder sink("sink");
    THIDoData d;
    d.constant = TData::Str("0");
    d.onSend = sink.in(6);
    TData v = TData::Int(7);
    fireEvent(makeLink<&THIDoData::send>(&d), v);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].kind, DataKind::Str);
    EXPECT_EQ(journal()[0].text, "0");
    EXPECT_EQ(journal()[0].index, 6);
}

// With no source linked and the constant left at its default, send delivers Null; once source is
// linked, its answer 3 replaces the event's 5.
TEST(DoData, LinkedSourceWinsAndNullConstantSendsNull) {
    DispatchOn on;
    Recorder sink("sink"), src("src");
    src.answer = TData::Int(3);
    THIDoData d;
    d.onSend = sink.in();
    fireInt(makeLink<&THIDoData::send>(&d), 5);
    d.source = src.getter();
    fireInt(makeLink<&THIDoData::send>(&d), 5);
    ASSERT_EQ(journal().size(), 2u);
    EXPECT_EQ(journal()[0].kind, DataKind::Null);
    EXPECT_EQ(journal()[1].text, "3");
}

// setInitialValue supplies what value answers before any store; each store replaces it and also
// fires onStore.
TEST(Memory, AnswersInitialValueThenWhatWasStored) {
    DispatchOn on;
    Recorder sink("sink");
    THIMemory m;
    m.setInitialValue(TData::Str("http://first"));
    m.onStore = sink.in();
    TData asked;
    readData(makeLink<&THIMemory::value>(&m), asked);
    EXPECT_EQ(asked.strValue, "http://first");
    fireStr(makeLink<&THIMemory::store>(&m), "x");
    asked = TData::Null();
    readData(makeLink<&THIMemory::value>(&m), asked);
    EXPECT_EQ(asked.strValue, "x");
    // Only the store reached onStore; the two reads added no journal entry.
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].text, "x");
}
