// TClassMultiElementEx_25CA050 is the TitleCleaner container's inner scheme.
// The TitleCleaner sub-scheme: cuts the wrapper the stream's metadata puts
// around a title. Each run reads the title box twice through fetch 0: first
// HeadCut removes the first 13 characters («StreamTitle='»), then TailCut
// the last 2 («';»); both results go out through exit 0 to the title box.
#pragma once

#include "elements/delete.h"
#include "graph/multi.h"
#include "graph/wiring.h"

#include <memory>

class TClassMultiElementEx_25CA050
    : public SubScheme<TClassMultiElementEx_25CA050, THIEditMultiEx> {
public:
    explicit TClassMultiElementEx_25CA050(const MultiParents& parents);

    // Inner elements in creation order, destroyed from CleanJoin back.
    std::unique_ptr<THIDelete> HeadCut;
    std::unique_ptr<THIDelete> TailCut;
    std::unique_ptr<THIHub> CleanFork;
    std::unique_ptr<THIHub> CleanJoin;
};
