// libFuzzer entry for the level file's reader and the builder. Any input must
// either be refused with a reason naming the file, or read as a level whose
// written text reads back as the same level and writes the same text again,
// and whose scene builds, twice the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "levels/builder.h"
#include "levels/level.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    levels::Level level;
    try {
        level = levels::parse(text, "fuzz.json");
    } catch (const levels::LevelError& e) {
        if (std::string(e.what()).rfind("fuzz.json: ", 0) != 0) {
            std::fprintf(stderr, "refused without naming the file: %s\n", e.what());
            std::abort();
        }
        return 0;
    }
    const std::string written = levels::write(level);
    levels::Level back;
    try {
        back = levels::parse(written, "written.json");
    } catch (const levels::LevelError& e) {
        std::fprintf(stderr, "its own text refused: %s\n%s\n", e.what(), written.c_str());
        std::abort();
    }
    if (!(back == level) || levels::write(back) != written) {
        std::fprintf(stderr, "written text does not read back the same:\n%s\n", written.c_str());
        std::abort();
    }
    const nlohmann::json scene = levels::buildScene(level, "fuzz.json");
    if (!scene.is_object() || !scene["objects"].is_array() ||
        scene != levels::buildScene(back, "written.json")) {
        std::fprintf(stderr, "the level's scene is not built the same twice\n");
        std::abort();
    }
    return 0;
}
