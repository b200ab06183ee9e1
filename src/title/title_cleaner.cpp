// TClassMultiElementEx_25CA050 is the TitleCleaner container's inner scheme.
// Its inner elements and links.
#include "title/title_cleaner.h"

// An entry runs CleanFork, whose outputs run HeadCut and then TailCut. Both cuts fetch the box's
// text through fetch 0, and CleanJoin passes each result to exit 0.
TClassMultiElementEx_25CA050::TClassMultiElementEx_25CA050(const MultiParents& parents)
    : SubScheme(parents, 1) {
    HeadCut = std::make_unique<THIDelete>();
    HeadCut->Position = 1;
    HeadCut->Count = 13;
    HeadCut->Direction = 0;
    TailCut = std::make_unique<THIDelete>();
    TailCut->Position = 1;
    TailCut->Count = 2;
    // TailCut reads the box after HeadCut's result has gone out, so it trims the already head-cut
    // title. Example: "StreamTitle='A';" loses 13 characters to give "A';", then loses 2 to give
    // "A".
    TailCut->Direction = 1;
    CleanFork = std::make_unique<THIHub>();
    CleanFork->inputCount = 1;
    CleanFork->setOutputCount(2);
    CleanJoin = std::make_unique<THIHub>();
    CleanJoin->inputCount = 2;
    CleanJoin->setOutputCount(1);

    EditMulti->entry[0] = makeLink<&THIHub::in>(CleanFork.get());
    HeadCut->onResult = makeLink<&THIHub::in>(CleanJoin.get(), 0);
    HeadCut->TextInput = EditMulti->fetchLink(0);
    TailCut->onResult = makeLink<&THIHub::in>(CleanJoin.get(), 1);
    TailCut->TextInput = EditMulti->fetchLink(0);
    CleanFork->out[0] = makeLink<&THIDelete::cut>(HeadCut.get());
    CleanFork->out[1] = makeLink<&THIDelete::cut>(TailCut.get());
    CleanJoin->out[0] = EditMulti->exitLink(0);
}
