// TClassMultiElementEx_25CA050 is the TitleCleaner container's inner scheme.
// Construction of the TitleCleaner instance: bridge, elements, links.
#include "title/title_cleaner.h"

TClassMultiElementEx_25CA050::TClassMultiElementEx_25CA050(const MultiParents& parents) {
    parent = parents.parentSchema;
    EditMultiEx = new THIEditMultiEx;
    EditMultiEx->entry.resize(1);

    HeadCut = std::make_unique<THIDelete>();
    HeadCut->Position = 1;
    HeadCut->Count = 13;
    HeadCut->Direction = 0;
    TailCut = std::make_unique<THIDelete>();
    TailCut->Position = 1;
    TailCut->Count = 2;
    TailCut->Direction = 1;
    CleanFork = std::make_unique<THIHub>();
    CleanFork->inputCount = 1;
    CleanFork->setOutputCount(2);
    CleanJoin = std::make_unique<THIHub>();
    CleanJoin->inputCount = 2;
    CleanJoin->setOutputCount(1);

    EditMultiEx->container = parents.container;
    EditMultiEx->scheme = this;
    bridge = EditMultiEx;

    EditMultiEx->entry[0] = makeLink<&THIHub::in>(CleanFork.get());
    HeadCut->onResult = makeLink<&THIHub::in>(CleanJoin.get(), 0);
    HeadCut->TextInput = EditMultiEx->fetchLink(0);
    TailCut->onResult = makeLink<&THIHub::in>(CleanJoin.get(), 1);
    TailCut->TextInput = EditMultiEx->fetchLink(0);
    CleanFork->out[0] = makeLink<&THIDelete::cut>(HeadCut.get());
    CleanFork->out[1] = makeLink<&THIDelete::cut>(TailCut.get());
    CleanJoin->out[0] = EditMultiEx->exitLink(0);
}

// The members go in reverse order (CleanJoin first); the base then deletes the bridge.
TClassMultiElementEx_25CA050::~TClassMultiElementEx_25CA050() = default;

THIEditMulti* TClassMultiElementEx_25CA050::createInstance(const MultiParents& parents) {
    return (new TClassMultiElementEx_25CA050(parents))->bridge;
}
