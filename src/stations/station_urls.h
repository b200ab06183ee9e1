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

class TClassMultiElement_25C9E40 : public TClassMultiBase {
public:
    explicit TClassMultiElement_25C9E40(const MultiParents& parents);
    ~TClassMultiElement_25C9E40() override;

    // The factory the schema binds to the StationUrls container.
    static THIEditMulti* createInstance(const MultiParents& parents);

    THIEditMulti* EditMulti = nullptr; // the same bridge the base owns
    // Inner elements in creation order; members are destroyed in reverse.
    // ChannelUrl0..3: one constant a channel, its stream's URL.
    std::array<std::unique_ptr<THIDoData>, kChannelCount> ChannelUrl;
    std::unique_ptr<THIIndexToChanel> ChannelRouter;
    std::unique_ptr<THIHub> UrlHub;
};
