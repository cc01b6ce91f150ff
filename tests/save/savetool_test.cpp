// The save tool, run as players and support would run it, on real files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "save/codec.h"
#include "save/savefile.h"
#include "save/tool/jsonrecord.h"
#include "tempfolder.h"

namespace {

// Most checks here start the real savetool through the shell and judge it by exit status, stdout
// and stderr, which this struct carries back. The tests write a sample record with the save
// library, let the tool show or rewrite it, and read the result back with the library. Failure
// cases also check that the target file kept its old record. The last two tests skip the process
// and call the JSON conversion directly, which makes thousands of round trips affordable.
struct run {
    int status;
    std::string out, err;
};

// Runs savetool with a shell command line of arguments; stdin from /dev/null.
run savetool(const std::string& args, const std::filesystem::path& scratch) {
    // Each run overwrites these two files in the scratch folder. Their text is copied into the
    // result before returning, so an earlier result stays valid after a later run.
    const auto out = scratch / "stdout", err = scratch / "stderr";
    // The arguments reach the shell unquoted, so a path with a space in it would be split in two.
    const std::string cmd = std::string(SAVETOOL_PATH) + " " + args + " </dev/null >" +
                            out.string() + " 2>" + err.string();
    const int raw = std::system(cmd.c_str());
    auto slurp = [](const std::filesystem::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // system() returns a wait status, not an exit code. -1 stands for a shell that did not exit
    // normally, and matches none of the statuses the tests expect.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

save::SaveRecord sample() {
    save::SaveRecord w;
    // The name has a non-ASCII letter and quotation marks, so it tests both UTF-8 and JSON
    // escaping. The levels and volumes stay within the tool's limits, so a plain write accepts the
    // record.
    w.setProgress(987, std::string("Zoë \"quoted\""), {5, 4, 3, 2, 1, 0});
    w.setVolumes(-12.3f, -0.1f);
    // Sevenths added to 33.333 give times with long decimal forms: index 1 is about 33.475857.
    // Text with too few digits would not read back as the same float.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(w.setBestTime(33.333f + static_cast<float>(i) / 7, i));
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
    // Records compare by their stored bits, so a time that changed in its last place on the way
    // through JSON fails here.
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
    // Status 1 is for a command that was understood but failed, 2 for a wrong command line. The
    // JSON in the third case has coins but no name, and the name is the first thing reported.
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
        // Nothing may reach stdout on failure, so output redirected to a file holds no error text.
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    const run help = savetool("--help", dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("savetool write [--force] JSONFILE SAVEFILE"), std::string::npos);
}

TEST(SaveTool, WriteRefusesWhatTheGameCannotReadAndAsksForForceOutsideTheGamesRange) {
    savetest::tempfolder dir;
    const auto file = dir.path() / "save.dat";
    ASSERT_TRUE(save::writesavefile(file, sample(), nullptr));
    const auto original = save::readsavefile(file).record;
    struct c {
        const char* what;
        std::function<void(nlohmann::ordered_json&)> edit;
        bool forceWrites;  // false: refused even with --force
        std::string err;
    };
    // The 1,100,000-character name alone is larger than the 1,048,576 bytes the reader accepts, so
    // force cannot help. The other values fit the format and are only outside the game's range.
    // NaN and Infinity are given as strings because JSON has no such numbers.
    const std::vector<c> cases = {
        {"a name past the reader's limit", [](auto& j) { j["name"] = std::string(1100000, 'x'); },
         false, "the game reads save files of at most 1048576"},
        {"coins below 0", [](auto& j) { j["coins"] = -5; }, true, "coins -5 is below 0"},
        {"an upgrade level of 6", [](auto& j) { j["suspension"] = 6; }, true,
         "suspension 6 is outside the upgrade levels 0 to 5"},
        {"an upgrade level of -1", [](auto& j) { j["energy"] = -1; }, true, "energy -1 is outside"},
        {"a negative time", [](auto& j) { j["score"][4] = -1.5; }, true,
         "score[4] -1.500000 is no time"},
        {"a time that is not finite", [](auto& j) { j["score"][0] = "NaN"; }, true,
         "score[0] nan is no time"},
        {"an infinite time", [](auto& j) { j["score"][19] = "Infinity"; }, true,
         "score[19] inf is no time"},
        {"a volume above the slider", [](auto& j) { j["music"] = 3; }, true,
         "music 3.000000 is outside -50 to 0 dB"},
        {"a volume below the slider", [](auto& j) { j["sound"] = -80; }, true,
         "sound -80.000000 is outside"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Every case edits a fresh copy of the sample, so just one value is wrong at a time.
        auto j = save::tojson(sample());
        k.edit(j);
        const auto json = dir.path() / "in.json";
        std::ofstream(json, std::ios::trunc) << j.dump();
        const run plain = savetool("write " + json.string() + " " + file.string(), dir.path());
        EXPECT_EQ(plain.status, 1);
        EXPECT_NE(plain.err.find(k.err), std::string::npos) << plain.err;
        // The refusal must come before the target is touched, so the record from before the loop
        // is still there.
        EXPECT_EQ(*save::readsavefile(file).record, *original) << "the file changed";
        const run forced =
            savetool("write --force " + json.string() + " " + file.string(), dir.path());
        EXPECT_EQ(forced.status, k.forceWrites ? 0 : 1) << forced.err;
        EXPECT_NE(forced.err.find(k.err), std::string::npos)
            << "a forced write still says what is odd: " << forced.err;
        // A forced write has replaced the file. The sample is put back so that the next case can
        // again compare with the original.
        if (k.forceWrites) {
            ASSERT_TRUE(save::writesavefile(file, sample(), nullptr));
        } else {
            EXPECT_EQ(*save::readsavefile(file).record, *original);
        }
    }
}

TEST(SaveTool, ShowRefusesWhatIsNotARegularFileWithoutWaiting) {
    savetest::tempfolder dir;
    const auto fifo = dir.path() / "save.dat";
    // Opening a FIFO for reading normally blocks until a writer opens it, and there is no writer
    // here. The tool has to notice the file type without such an open, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const run r = savetool("show " + fifo.string(), dir.path());  // blocked for ever before
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    std::filesystem::remove(fifo);
    std::filesystem::create_directory(fifo);
    EXPECT_EQ(savetool("show " + fifo.string(), dir.path()).status, 1);
}

TEST(SaveToolJson, EveryFloatSurvivesTheTextForm) {
    std::mt19937 rng(99);
    save::SaveRecord w;
    // Random 32-bit patterns cover ordinary values, denormals, infinities and NaNs. The fixed seed
    // repeats the same patterns on every run.
    for (int round = 0; round < 2000; ++round) {
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(w.setBestTime(std::bit_cast<float>(static_cast<std::uint32_t>(rng())), i));
        w.music = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        // Negative zero and the smallest denormal are set on purpose, as random patterns would
        // hardly ever hit them.
        w.sound = round % 2 ? -0.0f : std::numeric_limits<float>::denorm_min();
        // The record goes through dumped text and a new parse, so number formatting is tested as
        // well as the field mapping.
        const auto text = save::tojson(w).dump();
        std::string error;
        const auto back = save::fromjson(nlohmann::ordered_json::parse(text), &error);
        ASSERT_TRUE(back) << error;
        // NaN payloads are not kept: compare the NaN-ness, the bits otherwise.
        for (int i = 0; i < 20; ++i) {
            const float a = (*w.bestTimes())[static_cast<std::size_t>(i)],
                        b = (*back->bestTimes())[static_cast<std::size_t>(i)];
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
        // Compared as bits because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back->sound), std::bit_cast<std::uint32_t>(w.sound));
    }
}

TEST(SaveToolJson, RejectsWhatIsNotARecord) {
    const auto good = save::tojson(sample());
    // Each edit spoils one field of a good record. 2147483648 is one past the largest 32-bit
    // signed integer, 1e39 is beyond the largest float of about 3.4e38, and erasing one score
    // leaves 19.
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
        // Edits go to a copy, so good stays whole for the next case and for the accepted record
        // below.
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
    // These unusual values are valid: a null name means no name, a null score means no times
    // array, and an infinity is written as a string. The error pointer may be null.
    const auto w = save::fromjson(j, nullptr);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->name);
    EXPECT_EQ(w->bestTimes(), nullptr);
    EXPECT_EQ(w->music, -std::numeric_limits<float>::infinity());
}

}  // namespace
