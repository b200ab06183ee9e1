// TClassMultiElement_25CA7E0 is the TitleSearch container's inner scheme.
// Construction of the TitleSearch instance: bridge, elements, links.
#include "title/title_search.h"

TClassMultiElement_25CA7E0::TClassMultiElement_25CA7E0(const MultiParents& parents) {
    parent = parents.parentSchema;
    EditMulti = new THIEditMulti;
    EditMulti->entry.resize(1);

    SearchUrl = std::make_unique<THIFormatStr>();
    SearchUrl->Mask = kSearchMask;
    SearchLauncher = std::make_unique<THIWinExec>();
    SearchLauncher->FileName = "";
    SearchLauncher->Params = "";
    SearchLauncher->ShowMode = 1;
    SearchText = std::make_unique<THIUrlEncode>();

    EditMulti->container = parents.container;
    EditMulti->scheme = this;
    bridge = EditMulti;

    EditMulti->entry[0] = makeLink<&THIFormatStr::format>(SearchUrl.get());
    SearchUrl->onResult = makeLink<&THIWinExec::shellOpen>(SearchLauncher.get(), 1);
    SearchUrl->Arg1Input = makeLink<&THIUrlEncode::encoded>(SearchText.get());
    SearchText->TextInput = EditMulti->fetchLink(0);
}

// The members go in reverse order (SearchText first); the base then deletes the bridge.
TClassMultiElement_25CA7E0::~TClassMultiElement_25CA7E0() = default;

THIEditMulti* TClassMultiElement_25CA7E0::createInstance(const MultiParents& parents) {
    return (new TClassMultiElement_25CA7E0(parents))->bridge;
}
