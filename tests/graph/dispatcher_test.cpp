// The dispatcher, continueWith chains and the typed reads' fallback order.

#include "recorder.h"

#include <gtest/gtest.h>

namespace {

// Passes its value on by continueWith instead of a nested call.
class Relay : public Element {
public:
    // Link that pass hands the value to; when it is unset, the chain ends there.
    Link onOut;
    int depth = 0;
    void pass(TData& value, uint16_t) { continueWith(value, onOut); }
};

} // namespace

TEST(Dispatcher, ContinueWithRunsTheNextLinkWithTheSameRecord) {
    DispatchOn on;
    Relay a, b;
    Recorder sink("sink");
    a.onOut = makeLink<&Relay::pass>(&b);
    b.onOut = sink.in(4);
    TData v = TData::Str("x");
    fireEvent(makeLink<&Relay::pass>(&a), v);
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].who, "sink");
    EXPECT_EQ(journal()[0].index, 4);
    EXPECT_EQ(journal()[0].text, "x");
    // After the chain finishes, the caller's record has no ContinueFlag bit left in its kind.
    EXPECT_EQ(v.kind & ContinueFlag, 0);
}

TEST(Dispatcher, UnsetLinksDoNothing) {
    DispatchOn on;
    Relay a; // onOut unset: the chain ends quietly
    TData v = TData::Int(1);
    fireEvent(makeLink<&Relay::pass>(&a), v);
    fireEvent(Link{}, v);
    TData asked = TData::Str("keep");
    // A read through an unset link leaves the asking record as it was.
    readData(Link{}, asked);
    EXPECT_EQ(asked.strValue, "keep");
    EXPECT_TRUE(journal().empty());
}

// With dispatch off, fires reach no receiver, and linked reads give 0, "" or 0.0 rather than the
// linked answer, the default or the incoming value, which is left unconsumed.
TEST(Dispatcher, OffMeansNothingIsCalledAndLinkedReadsGiveEmptyConversions) {
    journal().clear();
    disableDispatch();
    Recorder sink("sink");
    sink.answer = TData::Str("55");
    fireNull(sink.in());
    fireInt(sink.in(), 1);
    fireStr(sink.in(), "s");
    fireReal(sink.in(), 1.5);
    TData incoming = TData::Str("9");
    EXPECT_EQ(readInt(incoming, sink.getter(), 7), 0);
    EXPECT_EQ(readStr(incoming, sink.getter(), "d"), "");
    EXPECT_EQ(readReal(incoming, sink.getter(), 2.0), 0.0);
    EXPECT_EQ(incoming.strValue, "9");
    EXPECT_TRUE(journal().empty());
}

TEST(Dispatcher, FireCopyLeavesTheCallersRecordAlone) {
    DispatchOn on;
    Recorder sink("sink");
    sink.consumeOnReceive = true;
    TData v = TData::Int(3);
    fireCopy(sink.in(), v);
    // The sink consumes what it receives, yet the caller's record keeps Int 3, so fireCopy hands
    // the receiver a copy.
    EXPECT_EQ(v.intValue, 3);
    EXPECT_TRUE(v.is(DataKind::Int));
}

TEST(Dispatcher, ObserverSeesEventsAndDataRequestsInOrder) {
    DispatchOn on;
    static std::string seen;
    seen.clear();
    // Each dispatch is reported as a kind letter and the link's index: E2 for the event on
    // sink.in(2), then D0 for the data request through the getter.
    setDispatchObserver([](char kind, const Link& link, const TData&) {
        seen += kind;
        seen += std::to_string(link.index);
    });
    Recorder sink("sink");
    fireNull(sink.in(2));
    TData in;
    readInt(in, sink.getter(), 0);
    setDispatchObserver(nullptr);
    EXPECT_EQ(seen, "E2D0");
}

TEST(TypedReads, FallbackOrder) {
    DispatchOn on;
    Recorder src("src");
    src.answer = TData::Int(5);

    // Unlinked, default 0, incoming "100": the incoming value, consumed.
    TData in = TData::Str("100");
    EXPECT_EQ(readInt(in, Link{}, 0), 100);
    EXPECT_TRUE(in.is(DataKind::Null));

    in = TData::Str(" 100");
    // A leading space makes the text read as 0, while trailing non-digits are dropped.
    EXPECT_EQ(readInt(in, Link{}, 0), 0);
    in = TData::Str("12abc");
    EXPECT_EQ(readInt(in, Link{}, 0), 12);

    // A non-empty default wins over the incoming value, which stays.
    in = TData::Str("incoming");
    EXPECT_EQ(readStr(in, Link{}, "default"), "default");
    EXPECT_EQ(in.strValue, "incoming");
    EXPECT_TRUE(in.is(DataKind::Str));

    // A linked input wins over everything: Int 5 reads as the text "5".
    in = TData::Str("incoming");
    EXPECT_EQ(readStr(in, src.getter(), "default"), "5");
    EXPECT_EQ(in.strValue, "incoming");

    // Null incoming and zero default: the default.
    in = TData::Null();
    EXPECT_EQ(readInt(in, Link{}, 0), 0);
    EXPECT_EQ(readReal(in, Link{}, -0.0), 0.0);

    // -0.0 counts as a zero default: the incoming value is used.
    in = TData::Str("2.5");
    EXPECT_EQ(readReal(in, Link{}, -0.0), 2.5);
}

TEST(TypedReads, NoLinkAnswerBehavesAsUnlinked) {
    DispatchOn on;
    Recorder bridge("bridge");
    // A bridge answering NoLink stands for an unlinked outer input, so the read falls back as if
    // the link were unset.
    bridge.answer.kind = static_cast<uint8_t>(DataKind::NoLink);
    TData in = TData::Str("42");
    EXPECT_EQ(readInt(in, bridge.getter(), 0), 42);
    in = TData::Str("x");
    EXPECT_EQ(readStr(in, bridge.getter(), "def"), "def");
    in = TData::Int(3);
    TData v = readValue(in, bridge.getter(), nullptr);
    EXPECT_EQ(v.intValue, 3);
}

TEST(TypedReads, ValueListsAreConsumedOneByOne) {
    DispatchOn on;
    TData second = TData::Str("second");
    TData in = TData::Str("first");
    // next chains a second value behind the first. Each read takes the head and moves on, and once
    // the list is used up an unlinked read gives its default.
    in.next = &second;
    EXPECT_EQ(readStr(in, Link{}, ""), "first");
    EXPECT_EQ(readStr(in, Link{}, ""), "second");
    EXPECT_EQ(readStr(in, Link{}, "default"), "default");
    EXPECT_EQ(readStr(in, Link{}, ""), "");
}

TEST(TypedReads, ReadObjectTakesOnlyObjects) {
    DispatchOn on;
    int a = 0, b = 0;
    Recorder src("src");
    src.answer = TData::Object(&a);
    TData in = TData::Object(&b);
    EXPECT_EQ(readObject(in, src.getter(), nullptr), &a);
    src.answer = TData::Int(1);
    // A linked answer that is not an object gives nullptr without falling back to the incoming
    // object, which stays for the next read.
    EXPECT_EQ(readObject(in, src.getter(), nullptr), nullptr);
    EXPECT_EQ(readObject(in, Link{}, nullptr), &b);
    EXPECT_TRUE(in.is(DataKind::Null));
    in = TData::Str("not an object");
    EXPECT_EQ(readObject(in, Link{}, nullptr), nullptr);
    EXPECT_TRUE(in.is(DataKind::Str)); // not consumed
}

TEST(TypedReads, ReadValueAndLinkOnlyForms) {
    DispatchOn on;
    Recorder src("src");
    TData tail = TData::Int(9);
    src.answer = TData::Str("7");
    src.answer.next = &tail;
    TData in = TData::Null();
    TData got = readValue(in, src.getter(), nullptr);
    EXPECT_EQ(got.strValue, "7");
    // readValue copies the linked answer without its next pointer, so the tail value stays behind.
    EXPECT_EQ(got.next, nullptr);
    TData def = TData::Str("d");
    EXPECT_EQ(readValue(in, Link{}, &def).strValue, "d");
    EXPECT_TRUE(readValue(in, Link{}, nullptr).is(DataKind::Null));
    // The link-only forms read just the link: the Str "7" becomes 7, and an unset link gives 0.
    EXPECT_EQ(readInt(src.getter()), 7);
    EXPECT_EQ(readInt(Link{}), 0);
    TData raw = TData::Int(1);
    readRaw(raw, Link{});
    // readRaw on an unset link marks the record as NoLink.
    EXPECT_TRUE(raw.is(DataKind::NoLink));
}

TEST(StartupList, RunsInOrderOnceAndSetsStarted) {
    static std::string order;
    order.clear();
    // Clearing started first keeps the result independent of earlier tests. runStartup runs the
    // callbacks in the order added, sets started and empties the list, so a second run adds
    // nothing.
    setStarted(false);
    addStartup([](void* o) { order += *static_cast<const char*>(o); }, const_cast<char*>("a"));
    addStartup([](void* o) { order += *static_cast<const char*>(o); }, const_cast<char*>("b"));
    EXPECT_FALSE(started());
    runStartup();
    EXPECT_EQ(order, "ab");
    EXPECT_TRUE(started());
    runStartup(); // emptied
    EXPECT_EQ(order, "ab");
}
