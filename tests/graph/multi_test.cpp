// Sub-scheme containers: entries in, exit and fetch out, the running chain,
// deleteInstance and the instance's lifetime.

#include "recorder.h"

#include "graph/multi.h"
#include "graph/wiring.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string>& lifeLog() {
    static std::vector<std::string> log;
    return log;
}

class Inner : public Element {
public:
    explicit Inner(std::string name) : m_name(std::move(name)) { lifeLog().push_back("+" + m_name); }
    ~Inner() override { lifeLog().push_back("-" + m_name); }

    Link onOut;
    Link textInput;
    Element* victim = nullptr; // container to delete from, inside an outward call

    // Reads the outer text through fetch, appends a mark, sends it out.
    void work(TData& value, uint16_t) {
        std::string text = readStr(value, textInput, "");
        workLog().push_back(m_name + " read " + text);
        fireStr(onOut, text + "!");
    }

    // What each inner element read, in the order the chain ran.
    static std::vector<std::string>& workLog() {
        static std::vector<std::string> log;
        return log;
    }

private:
    std::string m_name;
};

// A bridge that notes in the work log what reaches its exit, then passes it on.
template <class Bridge>
class NotingBridge : public Bridge {
public:
    void exit(TData& value, uint16_t index) override {
        Inner::workLog().push_back("exit " + std::to_string(index) + " gets " + toStr(value));
        Bridge::exit(value, index);
    }
};

// A sub-scheme of two inner elements: entry 0 -> a.work -> b.work -> exit 0;
// both read the container's data input 0 through fetch.
class TestScheme : public TClassMultiBase {
public:
    Inner* a;
    Inner* b;
    TestScheme(Element* container, void* parentSchema, bool ex) {
        parent = parentSchema;
        THIEditMulti* br = ex ? static_cast<THIEditMulti*>(new NotingBridge<THIEditMultiEx>)
                               : new NotingBridge<THIEditMulti>;
        br->entry.resize(1);
        a = new Inner("a");
        b = new Inner("b");
        br->container = container;
        br->scheme = this;
        bridge = br;
        br->entry[0] = makeLink<&Inner::work>(a);
        a->onOut = makeLink<&Inner::work>(b);
        b->onOut = br->exitLink(0);
        a->textInput = br->fetchLink(0);
        b->textInput = br->fetchLink(0);
    }
    ~TestScheme() override {
        delete b;
        delete a;
    }
};

THIEditMulti* makeScheme(const MultiParents& p) { return (new TestScheme(p.container, p.parentSchema, false))->bridge; }
THIEditMulti* makeSchemeEx(const MultiParents& p) { return (new TestScheme(p.container, p.parentSchema, true))->bridge; }

} // namespace

TEST(MultiElement, InputRunsTheInnerChainAndExitsThroughTheOutput) {
    DispatchOn on;
    Recorder outer("outer"), textBox("text");
    textBox.answer = TData::Str("T");
    THIMultiElement c;
    c.output.resize(1);
    c.dataInput.resize(1);
    c.output[0] = outer.in();
    c.dataInput[0] = textBox.getter();
    c.bindFactory(makeScheme);
    ASSERT_NE(c.bridge, nullptr);
    fireNull(makeLink<&THIMultiElement::input>(&c, 0));
    ASSERT_EQ(journal().size(), 1u);
    // b read the outer text afresh through fetch, not a's result.
    EXPECT_EQ(journal()[0].text, "T!");
}

TEST(MultiElement, UnlinkedDataInputAnswersNoLinkSoInnerReadsFallBack) {
    DispatchOn on;
    Recorder outer("outer");
    THIMultiElement c;
    c.output.resize(1);
    c.dataInput.resize(1); // left unset
    c.output[0] = outer.in();
    c.bindFactory(makeScheme);
    fireStr(makeLink<&THIMultiElement::input>(&c, 0), "in");
    ASSERT_EQ(journal().size(), 1u);
    EXPECT_EQ(journal()[0].text, "in!!"); // each inner element fell back to its incoming value
}

TEST(MultiElement, NoOutputsMeansNothingOutsideFires) {
    DispatchOn on;
    Inner::workLog().clear();
    Recorder textBox("text");
    textBox.answer = TData::Str("T");
    THIMultiElement c; // like the search container: no output at all
    c.dataInput.resize(1);
    c.dataInput[0] = textBox.getter();
    c.bindFactory(makeScheme);
    fireStr(makeLink<&THIMultiElement::input>(&c, 0), "x");
    // The whole inner chain ran and its result reached the exit, which has
    // no output behind it: the call ends there.
    EXPECT_EQ(Inner::workLog(),
              (std::vector<std::string>{"a read T", "b read T", "exit 0 gets T!"}));

    Inner::workLog().clear();
    fireStr(makeLink<&THIMultiElement::input>(&c, 5), "x"); // no such entry
    EXPECT_TRUE(Inner::workLog().empty());
}

TEST(MultiElement, DestroyingTheContainerDestroysInnerElementsInReverse) {
    lifeLog().clear();
    {
        THIMultiElement c;
        c.bindFactory(makeScheme);
    }
    std::vector<std::string> expected = {"+a", "+b", "-b", "-a"};
    EXPECT_EQ(lifeLog(), expected);
}

TEST(MultiElement, InstanceBuiltAfterStartRunsTheStartupList) {
    static int runs = 0;
    runs = 0;
    setStarted(true);
    addStartup([](void*) { ++runs; }, nullptr);
    THIMultiElement c;
    c.bindFactory(makeScheme);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(started());

    setStarted(false); // built during construction: nothing runs
    addStartup([](void*) { ++runs; }, nullptr);
    THIMultiElement d;
    d.bindFactory(makeScheme);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(started());
    runStartup();
    setStarted(false);
}

namespace {
THIMultiElementEx* g_ex = nullptr;
std::vector<std::string> g_messages;
class Deleter : public Element {
public:
    void del(TData&, uint16_t) {
        TData n = TData::Int(0);
        g_ex->deleteInstance(n, 0xFFFF);
    }
};
} // namespace

TEST(MultiElementEx, SelfDestructionDuringAnOutwardCallIsRefused) {
    DispatchOn on;
    g_messages.clear();
    setDebugMessageHandler([](const std::string& t) { g_messages.push_back(t); });
    lifeLog().clear();
    THIMultiElementEx c;
    g_ex = &c;
    Deleter d;
    c.output.resize(1);
    c.dataInput.resize(1);
    c.output[0] = makeLink<&Deleter::del>(&d);
    c.bindFactory(makeSchemeEx);
    ASSERT_EQ(c.instances.size(), 1u);
    EXPECT_EQ(c.current, c.instances[0]);
    fireStr(makeLink<&THIMultiElementEx::input>(&c, 0), "x");
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Self destruction is not allowed !!!");
    EXPECT_EQ(c.instances.size(), 1u);
    EXPECT_EQ(c.running, nullptr);
    setDebugMessageHandler(nullptr);
}

TEST(MultiElementEx, DeleteInstanceBoundsLastEventAndTeardown) {
    DispatchOn on;
    g_messages.clear();
    setDebugMessageHandler([](const std::string& t) { g_messages.push_back(t); });
    Recorder outer("outer");
    lifeLog().clear();
    {
        THIMultiElementEx c;
        c.output.resize(1);
        c.dataInput.resize(1);
        c.output[0] = outer.in();
        c.bindFactory(makeSchemeEx);
        TData n = TData::Int(1);
        c.deleteInstance(n, 0); // out of range
        n = TData::Int(-1);
        c.deleteInstance(n, 0);
        EXPECT_EQ(c.instances.size(), 1u);
        EXPECT_TRUE(journal().empty());

        c.bindFactory(makeSchemeEx); // a second instance becomes current
        ASSERT_EQ(c.instances.size(), 2u);
        n = TData::Int(0);
        c.deleteInstance(n, 0); // entry 0 gets a last event ("0") first
        ASSERT_EQ(journal().size(), 1u);
        EXPECT_EQ(journal()[0].text, "0!!");
        EXPECT_EQ(c.instances.size(), 1u);
        EXPECT_NE(c.current, nullptr);
        journal().clear();
    } // teardown: no last event, no message
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(g_messages.empty());
    std::vector<std::string> expected = {"+a", "+b", "+a", "+b", "-b", "-a", "-b", "-a"};
    EXPECT_EQ(lifeLog(), expected);
    setDebugMessageHandler(nullptr);
}
