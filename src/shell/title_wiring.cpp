// The title features: the road of a title to the box and the log, and the
// listener's search and copy.
#include "shell/features.h"

#include "title/title_cleaner.h"
#include "title/title_search.h"

void setUpTitle(const PlayerElements& e) {
    if (THISND_ChannelEnumTags* tagReader = e.TagReader)
        tagReader->TagType = THISND_ChannelEnumTags::MetaTags;
    // StreamHub's three outputs read the tags, clean the title in the box, and add the box's text
    // to the log.
    setUpHub(e.StreamHub, 1, 3);
    setUpContainer(e.TitleCleaner, 1, 1);
    // Both names send the same kLogFile, so saving and loading use one file.
    for (THIDoData* name : {e.LogSaveName, e.LogLoadName})
        if (name)
            name->constant = TData::Str(kLogFile);
    if (THIStrList* log = e.TitleLog) {
        // The list starts empty and unnamed; the file name arrives with each save or load through
        // LogSaveName or LogLoadName.
        log->FileName = "";
        TData empty = TData::Str("");
        log->setStrings(empty, 0);
    }
    if (THICharset* charset = e.TitleCharset)
        charset->Mode = THICharset::kUtf8ToAnsi;
    setUpContainer(e.TitleSearch, 0, 1);
}

void wireTitle(const PlayerElements& e, const TitleBox& box, LinkPlan& links) {
    // clang-format off
    links.add(14, *e.TagReader, "TagFound", e.TagReader->TagFound, door<&THICharset::convert>(e.TitleCharset, 0, "convert"));
    links.add(16, *e.StreamHub, "out0", e.StreamHub->out[0], door<&THISND_ChannelEnumTags::ReadTags>(e.TagReader, 0, "ReadTags"));
    links.add(17, *e.StreamHub, "out1", e.StreamHub->out[1], door<&THIMultiElementEx::input>(e.TitleCleaner, 0, "input"));
    links.add(18, *e.StreamHub, "out2", e.StreamHub->out[2], door<&THIStrList::add>(e.TitleLog, 0, "add"));
    // The cleaner's results go to the title box, and its fetch 0 reads the box's current text.
    links.add(22, *e.TitleCleaner, "output0", e.TitleCleaner->output[0], box.show);
    links.add(23, *e.TitleCleaner, "dataInput0", e.TitleCleaner->dataInput[0], box.text);
    links.add(44, *e.LogSaveName, "onSend", e.LogSaveName->onSend, door<&THIStrList::save>(e.TitleLog, kListSave, "save"));
    links.add(45, *e.LogLoadName, "onSend", e.LogLoadName->onSend, door<&THIStrList::load>(e.TitleLog, kListLoad, "load"));
    // Every change of the log sends the file name to save, so the log file follows each added
    // title.
    links.add(46, *e.TitleLog, "onChange", e.TitleLog->onChange, door<&THIDoData::send>(e.LogSaveName, 0, "send"));
    // The log's add takes the title box's text, not the raw tag.
    links.add(47, *e.TitleLog, "StrInput", e.TitleLog->StrInput, box.text);
    // The converted tag is shown in the box before the cleaner trims it.
    links.add(50, *e.TitleCharset, "onResult", e.TitleCharset->onResult, box.show);
    // clang-format on
}

// The text door is the title's text; the clipboard and the search both read the title through it.
void wireTitleActions(const PlayerElements& e, Door text, LinkPlan& links) {
    // clang-format off
    links.add(30, *e.TitleClipboard, "TextInput", e.TitleClipboard->TextInput, text);
    links.add(51, *e.TitleSearch, "dataInput0", e.TitleSearch->dataInput[0], text);
    links.add(52, *e.SearchButton, "onClick", e.SearchButton->onClick, door<&THIMultiElement::input>(e.TitleSearch, 0, "input"));
    // clang-format on
}

void bindCleaner(THIMultiElementEx& cleaner) {
    cleaner.bindFactory(TClassMultiElementEx_25CA050::createInstance);
}

void bindSearch(THIMultiElement& search) {
    search.bindFactory(TClassMultiElement_25CA7E0::createInstance);
}
