// libFuzzer entry for the game server's packet reader (the game reads the
// server's packets with the same code). Any input must either be refused
// with a reason or be a message that is written back to the very same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "engine/net/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> in(data, size);
    auto decoded = engine::net::decode(in);
    if (!decoded.message) {
        if (decoded.fault == engine::net::Fault::kNone) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    auto again = engine::net::encode(*decoded.message);
    if (again.size() != size || !std::equal(again.begin(), again.end(), in.begin())) {
        std::fprintf(stderr, "a message read back to other bytes\n");
        std::abort();
    }
    return 0;
}
