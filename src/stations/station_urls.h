// TClassMultiElement_25C9E40 is the StationUrls container's inner scheme.
// The StationUrls sub-scheme: a channel index in, that channel's stream URL
// out (nothing for an index outside 0..3). ChannelRouter picks one of four
// constants, whose URL reaches the container's output 0 through UrlHub.
#pragma once

#include "elements/index_to_chanel.h"
#include "graph/multi.h"
#include "graph/wiring.h"
#include "stations/channels.h"

#include <array>
#include <memory>

class TClassMultiElement_25C9E40 : public SubScheme<TClassMultiElement_25C9E40> {
public:
    explicit TClassMultiElement_25C9E40(const MultiParents& parents);

    // Inner elements in creation order, destroyed from UrlHub back to
    // ChannelUrl0. ChannelUrl0..3: one constant a channel, its stream's URL.
    std::array<std::unique_ptr<THIDoData>, kChannelCount> ChannelUrl;
    std::unique_ptr<THIIndexToChanel> ChannelRouter;
    std::unique_ptr<THIHub> UrlHub;
};
