// join: both texts by the text read rule, first then second.
#include "elements/str_cat.h"

#include "graph/dispatcher.h"

void THIStrCat::join(TData& value, uint16_t) {
    const std::string first = readStr(value, text1Input, text1);
    const std::string second = readStr(value, text2Input, text2);
    fireStr(onResult, first + second);
}
