// libFuzzer entry for the replay file's reader. Any input must either be
// refused with a reason or give a replay that the writer and reader carry
// through unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto r = replay::decode(std::span<const std::uint8_t>(data, size));
    if (!r.replay) {
        if (r.error.empty()) {
            std::fprintf(stderr, "a refusal without a reason\n");
            std::abort();
        }
        return 0;
    }
    const auto again = replay::decode(replay::encode(*r.replay));
    if (!again.replay || !(*again.replay == *r.replay)) {
        std::fprintf(stderr, "round trip changed the replay: %s\n", again.error.c_str());
        std::abort();
    }
    return 0;
}
