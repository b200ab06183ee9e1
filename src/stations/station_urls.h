// TClassMultiElement_25C9E40 is the StationUrls container's inner scheme.
// The StationUrls sub-scheme: a channel index in, that channel's stream URL
// out (nothing for an index outside 0..3). ChannelRouter picks one of four
// constants, whose URL reaches the container's output 0 through UrlHub.
#pragma once

#include "elements/index_to_chanel.h"
#include "graph/multi.h"
#include "graph/wiring.h"

#include <memory>

class TClassMultiElement_25C9E40 : public TClassMultiBase {
public:
    explicit TClassMultiElement_25C9E40(const MultiParents& parents);
    ~TClassMultiElement_25C9E40() override;

    // The factory the schema binds to the StationUrls container.
    static THIEditMulti* createInstance(const MultiParents& parents);

    THIEditMulti* EditMulti = nullptr; // the same bridge the base owns
    // Inner elements in creation order; members are destroyed in reverse.
    std::unique_ptr<THIDoData> ChannelUrl0;
    std::unique_ptr<THIDoData> ChannelUrl1;
    std::unique_ptr<THIDoData> ChannelUrl2;
    std::unique_ptr<THIDoData> ChannelUrl3;
    std::unique_ptr<THIIndexToChanel> ChannelRouter;
    std::unique_ptr<THIHub> UrlHub;
};
