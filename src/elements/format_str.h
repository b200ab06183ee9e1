// THIFormatStr: puts its argument into a mask at every "%1" and sends the
// result. "%%" in the mask stands for a literal "%"; "%1" followed by a
// digit is left alone ("%10" is not argument 1). The argument goes in as it
// is: a caller that builds an address from outside text encodes it first.
#pragma once

#include "graph/data.h"
#include "graph/element.h"

#include <string>

class THIFormatStr : public Element {
public:
    std::string Mask;
    Link Arg1Input; // data: argument 1
    Link onResult;  // event, Str: the formatted text

    void format(TData& value, uint16_t index);
};

// The formatting alone, for one argument.
std::string formatMask(const std::string& mask, const std::string& arg1);
