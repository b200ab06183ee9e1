// TClassMultiElement_25CA7E0 is the TitleSearch container's inner scheme.
// Construction of the TitleSearch instance: bridge, elements, links.
#include "title/title_search.h"

TClassMultiElement_25CA7E0::TClassMultiElement_25CA7E0(Element* container, void* parentSchema,
                                                       void* /*parentControl*/) {
    parent = parentSchema;
    EditMulti = new THIEditMulti;
    EditMulti->entry.resize(1);

    SearchUrl = std::make_unique<THIFormatStr>();
    SearchUrl->Mask = kSearchMask;
    SearchLauncher = std::make_unique<THIWinExec>();
    SearchLauncher->FileName = "";
    SearchLauncher->Params = "";
    SearchLauncher->ShowMode = 1;
    SearchText = std::make_unique<THIUrlEncode>();

    EditMulti->container = container;
    EditMulti->scheme = this;
    bridge = EditMulti;

    EditMulti->entry[0] = makeLink<&THIFormatStr::format>(SearchUrl.get());
    SearchUrl->onResult = makeLink<&THIWinExec::shellOpen>(SearchLauncher.get(), 1);
    SearchUrl->Arg1Input = makeLink<&THIUrlEncode::encoded>(SearchText.get());
    SearchText->TextInput = EditMulti->fetchLink(0);
}

// The members go in reverse order (SearchText first); the base then deletes the bridge.
TClassMultiElement_25CA7E0::~TClassMultiElement_25CA7E0() = default;

THIEditMulti* TClassMultiElement_25CA7E0::createInstance(Element* container, void* parentControl,
                                                         void* parentSchema) {
    return (new TClassMultiElement_25CA7E0(container, parentSchema, parentControl))->bridge;
}
