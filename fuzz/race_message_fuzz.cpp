// libFuzzer entry for the race-message reader: any payload is either refused
// or read into a message that keeps the reader's promises, and a message the
// game writes from what was read reads back the same.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "online/race_message.h"

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Written with 7 significant digits, read back within a float step of that.
bool near(float a, float b) {
    return std::fabs(a - b) <= 1e-6f * std::fmax(std::fabs(a), 1e-3f) + 1e-9f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto m = race::parse({data, size});
    if (!m) return 0;
    using Kind = race::Message::Kind;
    switch (m->kind) {
        case Kind::kPosition: {
            if (m->slot < 1 || m->slot > 4) fail("position slot outside 1..4");
            if (!std::isfinite(m->x) || !std::isfinite(m->y) || std::fabs(m->x) > 1e6f ||
                std::fabs(m->y) > 1e6f)
                fail("position outside the world");
            auto again =
                race::parse(bytes(race::position(m->slot, m->x, m->y, 0, m->sentMs.value_or(0))));
            if (!again || again->kind != Kind::kPosition || again->slot != m->slot ||
                !near(again->x, m->x) || !near(again->y, m->y) ||
                (m->sentMs && again->sentMs != m->sentMs))
                fail("a written position does not read back");
            break;
        }
        case Kind::kReady: {
            if (m->slot < 1 || m->slot > 4) fail("ready slot outside 1..4");
            auto again = race::parse(bytes(race::ready(m->slot)));
            if (!again || again->kind != Kind::kReady || again->slot != m->slot)
                fail("a written ready does not read back");
            break;
        }
        case Kind::kFinish: {
            if (m->name.empty() || m->name.find(':') != std::string::npos)
                fail("finish name empty or with ':'");
            if (!std::isfinite(m->time)) fail("finish time not finite");
            auto again = race::parse(bytes(race::finish(m->name, m->time)));
            if (!again || again->kind != Kind::kFinish || again->name != m->name ||
                !near(again->time, m->time))
                fail("a written finish does not read back");
            break;
        }
    }
    return 0;
}
