// The level file: what the reader takes, what it refuses and why, and the
// writer's text read back as the same level.

#include <string>

#include <gtest/gtest.h>

#include "levels/level.h"

namespace {

using levels::Actor;
using levels::CoinRun;
using levels::Level;
using levels::Piece;

// A level that uses every field away from its default.
Level everything() {
    // Fields are set by name on a default Level, so a field added to Level later stays at its
    // default here, and the round trip below does not exercise it until a line is added.
    Level l;
    // The quotes inside the title make the writer escape them and the reader undo it.
    l.title = "Harbour \"run\"";
    l.theme = "harbour";
    l.view = 7.5;
    l.walls = false;
    l.roofs = true;
    l.startX = 2.5;
    l.startY = 0.32;
    l.finish = 180.125;
    // A value with this many digits survives the round trip only if the writer keeps the full
    // precision of a double; rounding to a few decimals would make the levels compare unequal.
    l.reference = 38.36625289916992;
    // Points run in order of x, starting behind zero, and use the short and long forms of a point:
    // position alone, with a shape, and with the tall roof that only a gap may have. The sum 0.1 +
    // 0.2 is not exactly 0.3 in binary, so it tests number printing as the reference time does.
    l.road = {{-20, 9},
              {0, 0},
              {40, 0, Piece::Line},
              {46, 1.4, Piece::Gap, true},
              {53.5, 0.1 + 0.2},
              {120, -0.8, Piece::Gap},
              {125, 0},
              {200, 0}};
    // The values are positional: kind, x, y, count, then spacing, with the arc's own two at the
    // end. Reordering CoinRun's fields would silently change what these three lines mean.
    CoinRun run{CoinRun::Kind::Run, 14, 0, 4, 2.2, 1.0};
    CoinRun arc{CoinRun::Kind::Arc, 47, 0, 3, 2.5, 0.85, 2.8, 0.6};
    CoinRun at{CoinRun::Kind::At, 80, 1.5};
    l.coins = {run, arc, at};
    Actor police;
    police.x = -12;
    Actor traffic;
    traffic.kind = Actor::Kind::Traffic;
    traffic.x = 30;
    traffic.count = 2;
    traffic.spacing = 10;
    // Differs from the three kinds a traffic entry gets when it names none, so the list has to be
    // written out and read back.
    traffic.kinds = {"hatchback", "taxi"};
    Actor kicker;
    kicker.kind = Actor::Kind::Kicker;
    kicker.x = 50;
    kicker.rise = 1.2;
    Actor overpass;
    overpass.kind = Actor::Kind::Overpass;
    overpass.x = 86;
    overpass.deck = 6;
    overpass.ramp = 12;
    Actor zone;
    zone.kind = Actor::Kind::RampZone;
    zone.x = 60;
    zone.x1 = 72;
    zone.slope = "curve";
    Actor block;
    block.kind = Actor::Kind::Block;
    block.x = 130;
    block.width = 8;
    block.height = 3;
    block.above = 2.2;
    block.look = "container";
    Actor light, barrier, checkpoint;
    light.kind = Actor::Kind::Light;
    light.x = 72;
    barrier.kind = Actor::Kind::Barrier;
    barrier.x = 108;
    checkpoint.kind = Actor::Kind::Checkpoint;
    checkpoint.x = 150;
    l.actors = {police, traffic, kicker, overpass, zone, block, light, barrier, checkpoint};
    // One obstacle with a label and one without, so both forms of the entry are covered.
    l.obstacles = {{100, 140, "brake drop"}, {150, 160}};
    return l;
}

TEST(LevelFile, WrittenTextReadsBackAsTheSameLevelAndWritesTheSame) {
    // The second level sets only a road and a finish. It shows that what the writer leaves out,
    // the reader fills in with the same defaults; the first level shows that nothing set is lost.
    for (const Level& l : {everything(), [] {
                               Level plain;
                               plain.road = {{0, 0}, {100, 0}};
                               plain.finish = 90;
                               return plain;
                           }()}) {
        const std::string text = levels::write(l);
        const Level back = levels::parse(text, "level.json");
        EXPECT_EQ(back, l) << text;
        // Writing the parsed level again must give identical text, so saving an unchanged file
        // does not alter it.
        EXPECT_EQ(levels::write(back), text);
    }
}

TEST(LevelFile, TextIsOneEntryALineWithDefaultsLeftOut) {
    Level l;
    l.road = {{0, 0}, {40, 0, Piece::Line}, {46, 1.5, Piece::Gap}, {100, 0}};
    l.finish = 90;
    l.coins = {CoinRun{CoinRun::Kind::Run, 14, 0, 3}};
    // The theme appears though it was not set, so it is written even at its default, as are the
    // zeros in road points, where position gives the meaning. The coin run's zero height and unset
    // spacing are dropped, and so are the empty actor and obstacle lists.
    EXPECT_EQ(levels::write(l),
              "{\n"
              " \"format\": 1,\n"
              " \"theme\": \"meadow\",\n"
              " \"finish\": 90,\n"
              " \"road\": [\n"
              "  [0,0],\n"
              "  [40,0,\"line\"],\n"
              "  [46,1.5,\"gap\"],\n"
              "  [100,0]\n"
              " ],\n"
              " \"coins\": [\n"
              "  {\"run\":14,\"count\":3}\n"
              " ]\n"
              "}\n");
}

TEST(LevelFile, DefaultsOfAShortFile) {
    // The overpass gives its deck because that field has no default: an overpass without one is
    // refused in the test below.
    const Level l = levels::parse(
        R"({"format": 1, "theme": "snow", "road": [[0, 0], [50, 1]], "finish": 40,
            "coins": [{"arc": 10, "count": 2}], "actors": [{"traffic": 5}, {"overpass": 20, "deck": 4}]})",
        "short.json");
    EXPECT_EQ(l.startX, levels::kStartX);
    EXPECT_FALSE(l.startY);
    EXPECT_TRUE(l.walls);
    EXPECT_EQ(l.view, 6.0);
    EXPECT_EQ(l.coins[0].spacing, 2.5);  // an arc's own default
    EXPECT_EQ(l.actors[0].count, 1);
    EXPECT_EQ(l.actors[0].kinds, (std::vector<std::string>{"hatchback", "van", "taxi"}));
    EXPECT_EQ(l.actors[1].height, 2.6);
    EXPECT_EQ(l.actors[1].ramp, 13.0);
}

TEST(LevelFile, RefusesABadFileNamingThePieceAndTheReason) {
    // Left open after a comma, so each case adds its fields and the closing brace. The finish at
    // 40 lies on the 0 to 50 road below, which leaves the case's own change as the only fault.
    const std::string head = R"({"format": 1, "theme": "meadow", "finish": 40, )";
    const std::string road = R"("road": [[0, 0], [50, 0]])";
    struct Case {
        // `says` need only occur somewhere in the message, so several cases give just its opening
        // words.
        std::string text, says;
    };
    // Indices in the messages count from zero, and lines and columns from one: in the first case
    // the stray brace is the eleventh character of the second line. Values sit just past a limit
    // where there is one, such as the gap from 45 to 296, which is 251 m against 250.
    const Case cases[] = {
        {"{\"format\": 1,\n \"theme\": }", "bad.json: not valid JSON at line 2, column 11"},
        {"[]", "bad.json: not a level"},
        {R"({"format": 2, "theme": "meadow", "finish": 4, "road": [[0, 0], [5, 0]]})",
         "bad.json: format: unsupported format"},
        {head + road + R"(, "colour": 3})", "bad.json: unknown field \"colour\""},
        {R"({"format": 1, "theme": "moon", "finish": 40, )" + road + "}",
         "bad.json: theme: unknown theme \"moon\""},
        {R"({"format": 1, "theme": "meadow", )" + road + "}", "bad.json: finish: missing"},
        {head + R"("road": [[0, 0]]})", "bad.json: road: expected a list of at least 2 points"},
        {head + R"("road": [[0, 0], [30, 1], [29, 2], [60, 0]]})",
         "bad.json: road[2]: x goes back past the point before"},
        {head + R"("road": [[0, 0], [30, 1, "bend"], [60, 0]]})",
         "bad.json: road[1][2]: unknown shape \"bend\""},
        {head + R"("road": [[0, 0], [30, 1, "line", "tall"], [60, 0]]})",
         "bad.json: road[1][3]: only a gap has a tall roof"},
        {head + R"("road": [[0, 0], [30, 1, "gap"], [30.2, 0], [60, 0]]})",
         "bad.json: road[1]: a gap narrower than 0.5 m"},
        {head + R"("road": [[0, 0], [60, 0, "gap"]]})",
         "bad.json: road[1]: a gap into the end wall"},
        {head + R"("road": [[0, 0], [45, 0, "gap"], [296, 0]]})",
         "bad.json: road[1]: a gap wider than 250 m"},
        {head + R"("road": [[0, 1e300], [60, 0]]})",
         "bad.json: road[0][1]: expected a number from"},
        {head + R"("road": [[0, "up"], [60, 0]]})", "bad.json: road[0][1]: expected a number"},
        {R"({"format": 1, "theme": "meadow", "finish": 80, )" + road + "}",
         "bad.json: finish: not over the road"},
        {head + road + R"(, "start": 45})", "bad.json: finish: not past the start"},
        {head + road + R"(, "start": [1, 2, 3]})", "bad.json: start: expected an x or an [x, y]"},
        {head + road + R"(, "coins": [{"run": 4}]})", "bad.json: coins[0].count: missing"},
        {head + road + R"(, "coins": [{"run": 4, "count": 0}]})",
         "bad.json: coins[0].count: expected a whole number from 1 to 500"},
        {head + road + R"(, "coins": [{"run": 4, "count": 2, "peak": 1}]})",
         "bad.json: coins[0]: unknown field \"peak\""},
        {head + road + R"(, "coins": [{"heap": 4}]})", "bad.json: coins[0]: expected a \"run\""},
        {head + road + R"(, "coins": [)" +
             [] {
                 // One run may hold at most 500 coins, so passing the total of 5000 takes several:
                 // ten runs would reach exactly 5000, and the eleventh makes 5500.
                 std::string runs;
                 for (int i = 0; i < 11; ++i)
                     runs += std::string(i ? "," : "") + R"({"run": 1, "count": 500})";
                 return runs;
             }() +
             "]}",
         "bad.json: coins: more than 5000 coins in all"},
        {head + road + R"(, "actors": [{"dragon": 4}]})", "bad.json: actors[0]: no actor kind"},
        {head + road + R"(, "actors": [{"police": 4, "light": 5}]})",
         "bad.json: actors[0]: both a police and a light"},
        {head + road + R"(, "actors": [{"traffic": 4, "kinds": ["tank"]}]})",
         "bad.json: actors[0].kinds[0]: unknown car \"tank\""},
        {head + road + R"(, "actors": [{"overpass": 4}]})", "bad.json: actors[0].deck: missing"},
        {head + road + R"(, "actors": [{"rampzone": 4, "to": 2}]})",
         "bad.json: actors[0].to: not past the zone's start"},
        {head + road + R"(, "actors": [{"block": 4, "width": 2, "height": -1}]})",
         "bad.json: actors[0].height: expected a number from 0"},
        {head + road + R"(, "actors": [{"block": 4, "width": 2, "height": 1, "look": "cake"}]})",
         "bad.json: actors[0].look: unknown look \"cake\""},
        {head + road + R"(, "obstacles": [[10, 5]]})",
         "bad.json: obstacles[0]: ends before it starts"},
    };
    for (const Case& c : cases) {
        try {
            levels::parse(c.text, "bad.json");
            // Reached only when parse returns without throwing. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const levels::LevelError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << "said \"" << e.what() << "\", expected \"" << c.says << "\"";
        }
    }
}

TEST(LevelFile, AFileThatCannotBeReadSaysSo) {
    EXPECT_THROW(
        {
            try {
                levels::load("/nonexistent/level.json");
            } catch (const levels::LevelError& e) {
                // Checks the message, then rethrows, because EXPECT_THROW outside must still see
                // the LevelError; swallowing it here would fail the test as if nothing had been
                // thrown.
                EXPECT_STREQ(e.what(), "/nonexistent/level.json: cannot be read");
                throw;
            }
        },
        levels::LevelError);
}

}  // namespace
