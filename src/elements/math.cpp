// calculate: first operand, then second, by the real read rule.
#include "elements/math.h"

#include "graph/dispatcher.h"

#include <cmath>
#include <limits>

void THIMath::calculate(TData& value, uint16_t) {
    const double a = readReal(value, op1Input, op1);
    const double b = readReal(value, op2Input, op2);
    if (operation != Division) {
        return; // no other operation is offered
    }
    const double quotient = a / b; // IEEE: a zero divisor gives an infinity or NaN, no trap
    if (resultKind == 1) {
        fireReal(onResult, quotient);
        return;
    }
    // An integer result of a quotient that is no finite number is 0.
    fireInt(onResult, std::isfinite(quotient) ? toInt(TData::Real(quotient)) : 0);
}
