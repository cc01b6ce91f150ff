// libFuzzer entry for the reader of a ghost's track (a best run's .track file in the data
// folder, or what the check of a downloaded run writes). The input is the 8 check bytes of
// the replay the track must belong to, then the track file. Any input must either be refused
// with a reason or give poses that are all numbers and that the writer carries back to the
// same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "replay/replay_desk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::span<const std::uint8_t> check(data, 8), file(data + 8, size - 8);
    std::string why;
    const auto track = replay::decodeTrack(file, check, &why);
    if (!track) {
        if (why.empty()) {
            std::fprintf(stderr, "a refusal without a reason\n");
            std::abort();
        }
        return 0;
    }
    for (const replay::Pose& p : *track)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.angle)) {
            std::fprintf(stderr, "a pose that is not a number\n");
            std::abort();
        }
    const auto again = replay::encodeTrack(check, *track);
    if (again.size() != file.size() || !std::equal(again.begin(), again.end(), file.begin())) {
        std::fprintf(stderr, "the track did not come back the same\n");
        std::abort();
    }
    return 0;
}
