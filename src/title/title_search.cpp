// TClassMultiElement_25CA7E0 is the TitleSearch container's inner scheme.
// Its inner elements and links.
#include "title/title_search.h"

// An entry formats SearchUrl, which pulls its argument from SearchText; SearchText fetches the
// title through fetch 0. The finished address goes to SearchLauncher.
TClassMultiElement_25CA7E0::TClassMultiElement_25CA7E0(const MultiParents& parents)
    : SubScheme(parents, 1) {
    SearchUrl = std::make_unique<THIFormatStr>();
    SearchUrl->Mask = kSearchMask;
    SearchLauncher = std::make_unique<THIWinExec>();
    SearchLauncher->FileName = "";
    SearchLauncher->Params = "";
    SearchLauncher->ShowMode = 1;
    SearchText = std::make_unique<THIUrlEncode>();

    EditMulti->entry[0] = makeLink<&THIFormatStr::format>(SearchUrl.get());
    SearchUrl->onResult = makeLink<&THIWinExec::shellOpen>(SearchLauncher.get(), 1);
    // %1 in the mask is filled with the percent-encoded title. For example, "A & B" becomes
    // A%20%26%20B, so the "&" cannot start a new query parameter.
    SearchUrl->Arg1Input = makeLink<&THIUrlEncode::encoded>(SearchText.get());
    SearchText->TextInput = EditMulti->fetchLink(0);
}
