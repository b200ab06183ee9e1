// THIMath as the volume scale: first operand from the call, second from
// its setting 100.0, division, a real result.
#include "elements/math.h"
#include "graph/dispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Keeps a copy of each value that onResult delivers, so tests can count results and inspect their
// kind.
class Sink : public Element {
public:
    std::vector<TData> seen;
    void take(TData& value, uint16_t) { seen.push_back(value); }
};
} // namespace

class Math : public ::testing::Test {
protected:
    THIMath scale;
    Sink sink;
    void SetUp() override {
        // With op1 at 0 the first operand comes from the call, and with op2 at 100 each position p
        // arrives at the sink as p / 100.0, as the volume scale needs.
        scale.operation = 3;
        scale.op1 = 0.0;
        scale.op2 = 100.0;
        scale.resultKind = 1;
        scale.onResult = makeLink<&Sink::take>(&sink);
        enableDispatch();
    }
    void TearDown() override { disableDispatch(); }

    // A missing result fails the size check, and calc then returns an empty TData so the caller
    // does not read past the end of seen.
    TData calc(TData carried) {
        sink.seen.clear();
        scale.calculate(carried, 0);
        EXPECT_EQ(sink.seen.size(), 1u);
        return sink.seen.empty() ? TData{} : sink.seen.front();
    }
};

TEST_F(Math, VolumeScaleDividesTheCarriedPositionBy100) {
    const struct {
        TData carried;
        double expected;
    } cases[] = {
        {TData::Int(37), 0.37}, {TData::Int(0), 0.0},     {TData::Int(100), 1.0},
        {TData::Int(50), 0.5},  {TData::Str("25"), 0.25}, {TData::Null(), 0.0},
    };
    // "25" is read as the number 25 and Null as 0, so both still give a Real (0.25 and 0.0).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const TData r = calc(c.carried);
        EXPECT_TRUE(r.is(DataKind::Real));
        EXPECT_EQ(r.realValue, c.expected);
    }
    // The float that the volume setter receives must match the literal 0.37f exactly.
    EXPECT_EQ(static_cast<float>(calc(TData::Int(37)).realValue), 0.37f);
}

TEST_F(Math, NonZeroSettingsWinOverTheCarriedValue) {
    scale.op1 = 30.0;
    // 30 / 100 = 0.3; the carried 90 is ignored because op1 is non-zero.
    EXPECT_EQ(calc(TData::Int(90)).realValue, 0.3);
}

TEST_F(Math, IntegerResultAndDivisionByZero) {
    scale.resultKind = 0;
    TData r = calc(TData::Int(250));
    EXPECT_TRUE(r.is(DataKind::Int));
    EXPECT_EQ(r.intValue, 2); // 2.5 rounds half to even
    // Here 1 / 0 is computed; op1 is non-zero, so the Null the call carries is never read. The Int
    // result is 0 and the Real result is infinity.
    scale.op2 = 0.0;
    scale.op1 = 1.0;
    EXPECT_EQ(calc(TData::Null()).intValue, 0);
    scale.resultKind = 1;
    EXPECT_TRUE(std::isinf(calc(TData::Null()).realValue));
}
