// A short, seeded run of what the scene-loader fuzz target does at length: the
// shipped scenes and prefabs, mutated where a modder's slip or a broken disk
// would, must each load and run or fail with the loader's error.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/boot.h"
#include "app/scene_probe.h"
#include "engine/platform/renderer.h"
#include "race_fixture.h"

namespace {

using nlohmann::json;

std::vector<std::string> seeds() {
    std::vector<std::string> out;
    for (const char* dir : {"scenes", "prefabs"})
        for (auto& e :
             std::filesystem::directory_iterator(std::filesystem::path(SCOOTER_DATA_DIR) / dir)) {
            std::ifstream in(e.path());
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    std::sort(out.begin(), out.end());  // directory order is the file system's
    return out;
}

// Every node of a document, for picking one at random.
void nodes(json& j, std::vector<json*>& out) {
    out.push_back(&j);
    if (j.is_structured())
        for (auto& child : j) nodes(child, out);
}

// One change of the kind that breaks loaders: extreme numbers, wrong kinds,
// missing and doubled entries, hostile texts.
void mutate(json& doc, std::mt19937& rng) {
    std::vector<json*> all;
    nodes(doc, all);
    json& n = *all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
    static const json kNumbers[] = {
        1e39, -1e39, 1e300, 3e38, 0, -1, 1e-7, 2147483648LL, 99999999999999LL, -0.0, 1e6, 1e7};
    static const json kOthers[] = {"x",
                                   "",
                                   "#+f-f+f",
                                   "scooter#99999999999",
                                   true,
                                   nullptr,
                                   json::array(),
                                   json::object(),
                                   5,
                                   json::array({1e39, 0})};
    auto pick = [&](const auto& list) {
        return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)];
    };
    switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
        case 0:
            n = n.is_number() ? pick(kNumbers) : pick(kOthers);
            break;
        case 1:
            n = pick(kOthers);
            break;
        case 2:
            if (n.is_object() && !n.empty())
                n.erase(std::next(n.begin(), std::uniform_int_distribution<long>(
                                                 0, static_cast<long>(n.size()) - 1)(rng))
                            .key());
            else if (n.is_array() && !n.empty())
                n.erase(n.begin());
            break;
        case 3:
            if (n.is_array() && !n.empty()) n.push_back(n.front());
            break;
        case 4:
            if (n.is_number()) n = n.get<double>() * -1000;
            break;
    }
}

TEST(SceneMutation, MutatedShippedFilesLoadAndRunOrFailWithTheLoadersError) {
    testing_support::TempDir data;
    app::LaunchOptions o;
    o.data = data.path();
    o.logToStderr = false;
    auto game = app::startGame(o);
    auto renderer = engine::gfx::Renderer::createOffscreen();
    std::mt19937 rng(20261224);
    const auto files = seeds();
    ASSERT_GT(files.size(), 10u);
    int failed = 0, loaded = 0;
    for (int i = 0; i < 300; ++i) {
        const std::string& seed = files[static_cast<size_t>(i) % files.size()];
        std::string text;
        if (i % 5 == 4) {
            // Bytes, for the syntax errors: a cut or a stray character.
            text = seed;
            size_t at = std::uniform_int_distribution<size_t>(0, text.size() - 1)(rng);
            if (i % 2)
                text.resize(at);
            else
                text[at] = "{}[],:\"0"[at % 8];
        } else {
            json doc = json::parse(seed);
            for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k)
                mutate(doc, rng);
            text = doc.dump();
        }
        std::string error = app::probeScene(*game, text, 2, i % 3 == 0 ? renderer.get() : nullptr);
        if (error.empty()) {
            ++loaded;
        } else {
            ++failed;
            EXPECT_NE(error.find("probe.json"), std::string::npos)
                << "mutant " << i << ": " << error;
        }
    }
    // Both outcomes occur, so the mutants reach past the first check.
    EXPECT_GT(failed, 30);
    EXPECT_GT(loaded, 30);
    game->releaseRenderer();
}

}  // namespace
