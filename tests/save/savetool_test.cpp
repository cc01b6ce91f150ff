// The save tool, run as players and support would run it, on real files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <random>

#include "save/codec.h"
#include "save/savefile.h"
#include "save/tool/jsonrecord.h"
#include "tempfolder.h"

namespace {

struct run {
    int status;
    std::string out, err;
};

// Runs savetool with a shell command line of arguments; stdin from /dev/null.
run savetool(const std::string& args, const std::filesystem::path& scratch) {
    const auto out = scratch / "stdout", err = scratch / "stderr";
    const std::string cmd = std::string(SAVETOOL_PATH) + " " + args + " </dev/null >" +
                            out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

save::warehouse sample() {
    save::warehouse w;
    w.warehousestore(987, std::string("Zoë \"quoted\""), 5, 4, 3, 2, 1, 0);
    w.settingss(-12.3f, 0.1f);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(w.levels(33.333f + static_cast<float>(i) / 7, i));
    return w;
}

TEST(SaveTool, ShowThenWriteGivesTheSameFile) {
    savetest::tempfolder dir;
    const auto file = dir.path() / "save.dat", copy = dir.path() / "copy.dat";
    ASSERT_TRUE(save::writesavefile(file, sample(), nullptr));

    const run shown = savetool("show " + file.string(), dir.path());
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("\"name\": \"Zoë \\\"quoted\\\"\""), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\"music\": -12.3"), std::string::npos) << shown.out;
    std::ofstream(dir.path() / "in.json") << shown.out;

    const run written =
        savetool("write " + (dir.path() / "in.json").string() + " " + copy.string(), dir.path());
    ASSERT_EQ(written.status, 0) << written.err;
    const auto a = save::readsavefile(file), b = save::readsavefile(copy);
    ASSERT_EQ(b.status, save::readstatus::ok) << b.error;
    EXPECT_EQ(*a.record, *b.record);
}

TEST(SaveTool, FailuresGoToStderrWithStatus) {
    savetest::tempfolder dir;
    const auto file = dir.path() / "save.dat";
    std::ofstream(file) << "garbage";
    const std::string json = (dir.path() / "bad.json").string();
    std::ofstream(json) << R"({"coins": 1})";

    struct c {
        std::string args;
        int status;
        std::string err;
    };
    const std::vector<c> cases = {
        {"show " + file.string(), 1, "expected the serialization header (record type 0)"},
        {"show " + (dir.path() / "none.dat").string(), 1, "no such file"},
        {"write " + json + " " + file.string(), 1, "name: missing"},
        {"show", 2, "usage: savetool"},
    };
    for (const auto& k : cases) {
        const run r = savetool(k.args, dir.path());
        EXPECT_EQ(r.status, k.status) << k.args;
        EXPECT_NE(r.err.find(k.err), std::string::npos) << k.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    const run help = savetool("--help", dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("savetool write JSONFILE SAVEFILE"), std::string::npos);
}

TEST(SaveToolJson, EveryFloatSurvivesTheTextForm) {
    std::mt19937 rng(99);
    save::warehouse w;
    for (int round = 0; round < 2000; ++round) {
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(w.levels(std::bit_cast<float>(static_cast<std::uint32_t>(rng())), i));
        w.music = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        w.sound = round % 2 ? -0.0f : std::numeric_limits<float>::denorm_min();
        const auto text = save::tojson(w).dump();
        std::string error;
        const auto back = save::fromjson(nlohmann::ordered_json::parse(text), &error);
        ASSERT_TRUE(back) << error;
        // NaN payloads are not kept: compare the NaN-ness, the bits otherwise.
        for (int i = 0; i < 20; ++i) {
            const float a = (*w.scoreb())[static_cast<std::size_t>(i)],
                        b = (*back->scoreb())[static_cast<std::size_t>(i)];
            if (std::isnan(a)) {
                EXPECT_TRUE(std::isnan(b));
            } else {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)) << text;
            }
        }
        if (!std::isnan(w.music)) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(back->music),
                      std::bit_cast<std::uint32_t>(w.music));
        }
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back->sound), std::bit_cast<std::uint32_t>(w.sound));
    }
}

TEST(SaveToolJson, RejectsWhatIsNotARecord) {
    const auto good = save::tojson(sample());
    const std::vector<std::pair<std::function<void(nlohmann::ordered_json&)>, std::string>> cases =
        {
            {[](auto& j) { j.erase("sound"); }, "sound: missing"},
            {[](auto& j) { j["colour"] = 1; }, "colour: not a field"},
            {[](auto& j) { j["coins"] = 2147483648LL; }, "coins: 2147483648 is outside"},
            {[](auto& j) { j["pins"] = 1.5; }, "pins: expected a whole number"},
            {[](auto& j) { j["name"] = 5; }, "name: expected a string or null"},
            {[](auto& j) { j["score"].erase(0); }, "score: expected an array of 20"},
            {[](auto& j) { j["score"][3] = "fast"; }, "score[3]: expected a number"},
            {[](auto& j) { j["music"] = 1e39; }, "music: 1e+39 is beyond the float range"},
        };
    for (const auto& [edit, message] : cases) {
        auto j = good;
        edit(j);
        std::string error;
        EXPECT_FALSE(save::fromjson(j, &error)) << message;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    auto j = good;
    j["name"] = nullptr;
    j["score"] = nullptr;
    j["music"] = "-Infinity";
    const auto w = save::fromjson(j, nullptr);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->name);
    EXPECT_EQ(w->scoreb(), nullptr);
    EXPECT_EQ(w->music, -std::numeric_limits<float>::infinity());
}

}  // namespace
