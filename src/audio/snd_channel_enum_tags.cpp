// ReadTags: SND_ChannelGetTags, one TagFound per string, then TagsDone.
//
// Tag types that hold several strings answer them back to back, each ended
// by a zero, the list ended by an empty string. The metadata type answers a
// single string: nothing past its zero belongs to the answer and is never
// read. The strings are copied before any event fires, since the library's
// text stays valid only until its next call on this thread.
#include "audio/snd_channel_enum_tags.h"

#include "audio/snd_api.h"
#include "graph/dispatcher.h"

#include <cstring>
#include <string>
#include <vector>

void THISND_ChannelEnumTags::ReadTags(TData&, uint16_t) {
    const char* answer = sndApi().ChannelGetTags(Channel ? *Channel : 0, TagType);
    std::vector<std::string> tags;
    if (answer != nullptr) {
        if (TagType == SND_TAG_META) {
            if (*answer != '\0') {
                tags.emplace_back(answer);
            }
        } else {
            for (const char* p = answer; *p != '\0'; p += std::strlen(p) + 1) {
                tags.emplace_back(p);
            }
        }
    }
    for (const std::string& tag : tags) {
        fireStr(TagFound, tag);
    }
    fireNull(TagsDone);
}
