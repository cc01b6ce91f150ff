// libFuzzer entry for the scene loader. Any text must either load, run and be
// drawn without a crash, a hang or an unbounded allocation, or fail with the
// loader's error naming the file.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/boot.h"
#include "app/scene_probe.h"
#include "engine/platform/renderer.h"

namespace {

struct Rig {
    std::filesystem::path data;
    std::unique_ptr<engine::Game> game;
    std::unique_ptr<engine::gfx::Renderer> renderer;
};

Rig& rig() {
    static Rig* r = [] {
        auto* made = new Rig;
        made->data =
            std::filesystem::temp_directory_path() / ("scooter-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made->data);
        app::LaunchOptions o;
        o.data = made->data;
        o.logToStderr = false;
        made->game = app::startGame(o);
        engine::gfx::RendererOptions ro;
        ro.fontPath = SCOOTER_FONT;
        made->renderer = engine::gfx::Renderer::createOffscreen(ro);
        return made;
    }();
    return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rig& r = rig();
    std::string text(reinterpret_cast<const char*>(data), size);
    // Drawing costs several times what loading does: every eighth input (by a
    // hash of its bytes, so a rerun of one input does the same) is drawn.
    bool draw = std::hash<std::string>{}(text) % 8 == 0;
    std::string error = app::probeScene(*r.game, text, 2, draw ? r.renderer.get() : nullptr);
    if (!error.empty() && error.find("probe.json") == std::string::npos) {
        std::fprintf(stderr, "an error that names no file: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
