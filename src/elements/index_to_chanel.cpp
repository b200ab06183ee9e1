// route: read the index, then the rest, and hand the rest to the chosen
// output through the dispatcher that called us.
#include "elements/index_to_chanel.h"

#include "graph/dispatcher.h"

void THIIndexToChanel::route(TData& value, uint16_t) {
    const int32_t i = readInt(value, IndexInput, 0);
    const TData rest = readValue(value, ValueInput, nullptr);
    if (i < 0 || static_cast<size_t>(i) >= channel.size())
        return;
    continueWith(value, channel[static_cast<size_t>(i)], rest);
}
