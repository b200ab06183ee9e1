// THIMath: arithmetic on two operands. Each operand comes from its data
// input when linked, else from its setting when non-zero, else from the
// value the call carries (an integer becomes a real). The volume scale uses
// it as "position / 100.0", a real result.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <cstdint>

class THIMath : public Element {
public:
    static constexpr uint8_t Division = 3;
    static constexpr uint8_t IntegerResult = 0, RealResult = 1;

    uint8_t operation = Division; // 3: op1 / op2 (the one operation offered)
    double op1 = 0.0;             // first operand
    double op2 = 0.0;             // second operand
    uint8_t resultKind = 1;       // 0: integer (rounded half to even), 1: real
    Link op1Input;                // data: first operand
    Link op2Input;                // data: second operand
    Link onResult;                // event, Real or Int: the result

    void calculate(TData& value, uint16_t index);
};
