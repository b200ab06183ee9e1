/*
 * Keeps the process-wide User-Agent and mixer name in one object made on first use; each getter
 * copies its string under the mutex, so a setter on another thread cannot change it mid-read.
 */
#include "platform/snd/identity.h"

#include <mutex>

namespace snd {

namespace {

struct Identity {
    std::mutex mutex;
    std::string user_agent = "SND/1.0";
    std::string mixer_name = "SND";
};

// Never destroyed: streams left running at exit still read it.
Identity& identity() {
    // A function-local static is initialised once even when threads race on the first call.
    static Identity* id = new Identity;
    return *id;
}

} // namespace

std::string user_agent() {
    std::lock_guard lock(identity().mutex);
    return identity().user_agent;
}

std::string mixer_name() {
    std::lock_guard lock(identity().mutex);
    return identity().mixer_name;
}

void set_user_agent(std::string text) {
    std::lock_guard lock(identity().mutex);
    identity().user_agent = std::move(text);
}

void set_mixer_name(std::string text) {
    std::lock_guard lock(identity().mutex);
    identity().mixer_name = std::move(text);
}

} // namespace snd
