// What the library calls itself: the User-Agent it sends to servers and the
// name under which its streams show in the sound server's mixer. The program
// using the library gives its own with SND_SetConfigPtr, before SND_Init;
// until then both are the library's own ("SND").
#pragma once

#include <string>

namespace snd {

std::string user_agent();
std::string mixer_name();
void set_user_agent(std::string text);
void set_mixer_name(std::string text);

} // namespace snd
