// libFuzzer entry for the settings-file reader. Any input must either be
// refused with a reason or give settings that are written and read back the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "menus/game_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    menus::Settings s;
    std::string why;
    if (!menus::parseSettings(text, s, why)) {
        if (why.empty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    menus::Settings again;
    if (!menus::parseSettings(menus::settingsText(s), again, why) || !(again == s)) {
        std::fprintf(stderr, "round trip changed the settings: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
