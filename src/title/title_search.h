// TClassMultiElement_25CA7E0 is the TitleSearch container's inner scheme.
// The TitleSearch sub-scheme: a click opens a web search for the title the
// title box shows. SearchText fetches the title through fetch 0 and
// percent-encodes it, SearchUrl puts it into the search address, and
// SearchLauncher opens that address in the browser.
#pragma once

#include "elements/format_str.h"
#include "elements/win_exec.h"
#include "graph/multi.h"
#include "title/url_encode.h"

#include <memory>

// Yandex web search; lr=55 is the search region.
inline constexpr const char* kSearchMask = "https://yandex.ru/search/?text=%1&lr=55";

class TClassMultiElement_25CA7E0 : public SubScheme<TClassMultiElement_25CA7E0> {
public:
    explicit TClassMultiElement_25CA7E0(const MultiParents& parents);

    // Inner elements in creation order, destroyed from SearchText back.
    std::unique_ptr<THIFormatStr> SearchUrl;
    std::unique_ptr<THIWinExec> SearchLauncher;
    std::unique_ptr<THIUrlEncode> SearchText;
};
