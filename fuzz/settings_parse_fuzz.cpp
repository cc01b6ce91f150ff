// libFuzzer entry for the settings-file reader. Any input must either be
// refused with a reason or give settings that are written and read back the
// same, whose clashes the controls screen tells.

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
    // What the controls screen shows of them: a clash is told exactly when one is found.
    if (menus::clashes(s).empty() != menus::clashText(s).empty()) {
        std::fprintf(stderr, "a clash found but not told, or told but not found\n");
        std::abort();
    }
    // Taking a second key away leaves every action at least one.
    for (int a = 0; a < menus::kActionCount; ++a) {
        menus::clearKey(s, static_cast<menus::Action>(a), 1);
        if (s.controls[a].keys.empty()) {
            std::fprintf(stderr, "an action was left without a key\n");
            std::abort();
        }
    }
    return 0;
}
