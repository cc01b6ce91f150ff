// libFuzzer entry for the medal file's reader. Any input must either be refused with a
// reason or give every level's times, each above 0 and in medal order.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/medals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto table = medals::parse(text, 20, why);
    if (!table) {
        if (why.empty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    if (table->size() != 20) std::abort();
    for (const auto& t : *table)
        if (!(t.author > 0 && t.author <= t.gold && t.gold <= t.silver && t.silver <= t.bronze &&
              std::isfinite(t.bronze)))
            std::abort();
    return 0;
}
