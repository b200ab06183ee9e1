// The title features: the road of a title to the box and the log, and the
// listener's search and copy.
#include "shell/features.h"

#include "title/title_cleaner.h"
#include "title/title_search.h"

namespace title {

void setUpTagReader(THISND_ChannelEnumTags& tagReader) {
    tagReader.TagType = THISND_ChannelEnumTags::MetaTags;
}

void setUpStreamHub(THIHub& streamHub) {
    ::setUpHub(streamHub, 1, 3);
}

void setUpLogName(THIDoData& name) {
    name.constant = TData::Str(kLogFile);
}

void setUpLog(THIStrList& log) {
    log.FileName = "";
    TData empty = TData::Str("");
    log.setStrings(empty, 0);
}

void setUpCharset(THICharset& charset) {
    charset.Mode = THICharset::kUtf8ToAnsi;
}

void setUp(const Parts& p) {
    setUpTagReader(p.tagReader);
    setUpStreamHub(p.streamHub);
    setUpContainer(p.cleaner, 1, 1, nullptr, nullptr);
    setUpLogName(p.logSaveName);
    setUpLogName(p.logLoadName);
    setUpLog(p.log);
    setUpCharset(p.charset);
}

void wire(const Parts& p, LinkPlan& links) {
    // clang-format off
    links.add(14, p.tagReader, "TagFound", p.tagReader.TagFound, door<&THICharset::convert>(&p.charset, 0, "convert"));
    links.add(16, p.streamHub, "out0", p.streamHub.out[0], door<&THISND_ChannelEnumTags::ReadTags>(&p.tagReader, 0, "ReadTags"));
    links.add(17, p.streamHub, "out1", p.streamHub.out[1], door<&THIMultiElementEx::input>(&p.cleaner, 0, "input"));
    links.add(18, p.streamHub, "out2", p.streamHub.out[2], door<&THIStrList::add>(&p.log, 0, "add"));
    links.add(22, p.cleaner, "output0", p.cleaner.output[0], p.box.show);
    links.add(23, p.cleaner, "dataInput0", p.cleaner.dataInput[0], p.box.text);
    links.add(44, p.logSaveName, "onSend", p.logSaveName.onSend, door<&THIStrList::save>(&p.log, kListSave, "save"));
    links.add(45, p.logLoadName, "onSend", p.logLoadName.onSend, door<&THIStrList::load>(&p.log, kListLoad, "load"));
    links.add(46, p.log, "onChange", p.log.onChange, door<&THIDoData::send>(&p.logSaveName, 0, "send"));
    links.add(47, p.log, "StrInput", p.log.StrInput, p.box.text);
    links.add(50, p.charset, "onResult", p.charset.onResult, p.box.show);
    // clang-format on
}

void bindCleaner(THIMultiElementEx& cleaner) {
    cleaner.bindFactory(TClassMultiElementEx_25CA050::createInstance);
}

void wire(const ActionParts& p, LinkPlan& links) {
    // clang-format off
    links.add(30, p.clipboard, "TextInput", p.clipboard.TextInput, p.text);
    links.add(51, p.search, "dataInput0", p.search.dataInput[0], p.text);
    links.add(52, p.searchButton, "onClick", p.searchButton.onClick, door<&THIMultiElement::input>(&p.search, 0, "input"));
    // clang-format on
}

void bindSearch(THIMultiElement& search) {
    search.bindFactory(TClassMultiElement_25CA7E0::createInstance);
}

} // namespace title
