// libFuzzer entry for a player's level file as the game server meets it: sent with a replay
// whose level digest is the very scene the file builds (anyone can work that out), so the
// server's prover does not stop at the digest but loads the level in its headless game and
// rides it. Whatever the file holds, the proof ends with a verdict in words (a replay of
// one second never finishes a real level), never a crash, a hang or an unbounded allocation,
// and the next proof still rides.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/level_scenes.h"
#include "app/proof.h"
#include "replay/level_digest.h"
#include "replay/replay_file.h"

namespace {

struct Rig {
    std::filesystem::path folder;
    std::unique_ptr<app::Prover> prover;
};

Rig& rig() {
    static Rig* r = [] {
        auto* made = new Rig;
        made->folder = std::filesystem::temp_directory_path() /
                       ("scooter-fuzz-proof-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made->folder);
        made->prover = std::make_unique<app::Prover>();
        return made;
    }();
    return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Rig& r = rig();
    const std::filesystem::path file = r.folder / "input.level.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::string error;
    const auto digest =
        replay::levelDigest(SCOOTER_DATA_DIR, file.string(), &error, app::levelScene);
    replay::Replay forged;
    forged.gameVersion = SCOOTER_VERSION;
    forged.scene = app::kLevelFileScene;
    if (digest) forged.levelDigest = *digest;  // else the file is refused before any ride
    forged.ending = replay::Ending::Finish;
    forged.finishTime = 1.0f;
    forged.frames = 60;
    forged.controls = {"accelerator"};
    forged.events = {{0, 0, replay::Change::Press}};
    const auto bytes = replay::encode(forged);
    app::Proof p = r.prover->prove(bytes, {app::kLevelFileScene, 1000, {data, size}});
    if (p.proved || p.why.empty()) {
        std::fprintf(stderr, "a forged one-second ride %s\n",
                     p.proved ? "was proved" : "was refused without a reason");
        std::abort();
    }
    return 0;
}
