// The level editor, driven as a designer drives it: the mouse and keys of
// the runner's script format, on the real game headless.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/boot.h"
#include "app/editing.h"
#include "app/runner.h"
#include "editor/command_stack.h"
#include "editor/editor.h"
#include "editor/level_items.h"
#include "editor/level_rules.h"
#include "levels/level.h"
#include "race_fixture.h"

namespace {

using editor::Editor;
using editor::ItemRef;
using K = editor::ItemRef::Kind;
using testing_support::TempDir;

TEST(CommandStack, UndoRedoMergeAndTheSavedMark) {
    editor::CommandStack<int> s;
    EXPECT_FALSE(s.dirty());
    s.done("A", 0, 1);
    s.done("NUDGE", 1, 2, "nudge");
    s.done("NUDGE", 2, 3, "nudge");  // joins the one before: one undo takes both
    s.done("SAME", 3, 3);            // changes nothing: not kept
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s.undoName(), "NUDGE");
    s.markSaved();
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(*s.undo(), 1);
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(*s.redo(), 3);
    EXPECT_FALSE(s.dirty());  // back where it was saved
    // Sealed by the save, a nudge after it is a change of its own.
    s.done("NUDGE", 3, 4, "nudge");
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(*s.undo(), 3);
    EXPECT_EQ(*s.undo(), 1);
    // A new change where the saved document lay among the undone: never clean again by redo.
    s.done("B", 1, 7);
    EXPECT_FALSE(s.canRedo());
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(*s.undo(), 1);
    EXPECT_EQ(*s.undo(), 0);
    EXPECT_EQ(s.undo(), nullptr);
}

TEST(CommandStack, TheOldestChangesGoPastTheLimit) {
    editor::CommandStack<int> s(3);
    for (int i = 0; i < 5; ++i) s.done("STEP", i, i + 1);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(*s.undo(), 4);
    EXPECT_EQ(*s.undo(), 3);
    EXPECT_EQ(*s.undo(), 2);
    EXPECT_EQ(s.undo(), nullptr);
    EXPECT_TRUE(s.dirty());  // the loaded document is out of reach
}

TEST(JumpReach, ALowerLandingLiesFartherAndAHigherOneNearer) {
    // 20 m/s off a lip 10 degrees up, under 10 m/s2, flying 1 m past the pure arc.
    editor::JumpReach r{0, 19.7, 3.47, 10};
    r.level = 19.7 * 2 * 3.47 / 10 + 1;
    EXPECT_NEAR(r.across(0), r.level, 1e-9);
    EXPECT_GT(r.across(2), r.across(0));
    EXPECT_LT(r.across(-0.5), r.across(0));
    EXPECT_EQ(r.across(-5), 0);  // out of reach: the flight never climbs that high
    EXPECT_EQ(editor::JumpReach{}.across(0), 0);
}

// A game open in the editor on a level file in its data folder.
class EditorTest : public ::testing::Test {
  protected:
    void open(const std::string& name) {
        app::LaunchOptions o;
        o.data = data_.path();
        o.logToStderr = false;
        o.edit = name;
        game_ = app::startGame(o);
        ed_ = game_->platform<Editor>();
        ASSERT_NE(ed_, nullptr);
        ASSERT_TRUE(ed_->isOpen());
    }
    // Runs the actions from the next frame on, one every other frame, and a few frames more.
    void act(const std::vector<app::ScriptAction>& actions) {
        app::RunOptions run;
        std::int64_t f = 1;
        for (auto a : actions) {
            a.frame = f;
            f += 2;
            run.script.push_back(a);
        }
        run.frames = f + 4;
        const auto r = app::run(*game_, run);
        EXPECT_EQ(r.unresolved, 0);
    }
    static app::ScriptAction key(const std::string& k) { return {0, "key", k, 0, 0, 0}; }
    static app::ScriptAction keyup(const std::string& k) { return {0, "keyup", k, 0, 0, 0}; }
    static app::ScriptAction pointer(const std::string& verb, engine::Vec2 p) {
        return {0, verb, "", p.x, p.y, 0};
    }
    // Ctrl held for one key, as a hand does it.
    static std::vector<app::ScriptAction> ctrl(const std::string& k) {
        return {key("LeftCtrl"), key(k), keyup(k), keyup("LeftCtrl")};
    }
    static void append(std::vector<app::ScriptAction>& to,
                       const std::vector<app::ScriptAction>& a) {
        to.insert(to.end(), a.begin(), a.end());
    }
    // Where a world point is drawn now.
    engine::Vec2 at(engine::Vec2 world) const { return ed_->view().toScreen(world); }
    std::filesystem::path file() const { return data_.path() / "levels" / "hill.json"; }

    TempDir data_;
    std::unique_ptr<engine::Game> game_;
    Editor* ed_ = nullptr;
};

TEST_F(EditorTest, ALevelDrawnWithMouseAndKeysIsSavedAndReadsBack) {
    open("hill");
    EXPECT_EQ(ed_->file(), file());
    EXPECT_FALSE(std::filesystem::exists(file()));  // a new level: nothing written yet
    // The +POINT tool, then a click on the sky over x 30 m: a road point there.
    std::vector<app::ScriptAction> s;
    const engine::Vec2 bar = {0, 22};
    auto button = [&](const char* label) {
        // The bar is measured at the first drawing; a headless run has none, so
        // its buttons keep even widths: the label's index places it.
        static const char* const kBar[] = {
            "MOVE",  "+POINT", "DELETE", "SMOOTH", "STRAIGHT", "GAP",      "COIN",  "RUN",
            "-",     "+",      "CHECK",  "CAR",    "LIGHT",    "POLICE",   "START", "FINISH",
            "THEME", "UNDO",   "REDO",   "SAVE",   "TEST",     "TEST HERE"};
        const float w = (1280.0f - 8) / static_cast<float>(std::size(kBar));
        for (std::size_t i = 0; i < std::size(kBar); ++i)
            if (std::string(kBar[i]) == label)
                return engine::Vec2{4 + w * static_cast<float>(i) + w / 2, bar.y};
        ADD_FAILURE() << label;
        return engine::Vec2{};
    };
    s.push_back(pointer("tap", button("+POINT")));
    s.push_back(pointer("tap", at({30, 2})));
    s.push_back(pointer("tap", button("MOVE")));
    act(s);
    ASSERT_EQ(ed_->level().road.size(), 6u);
    EXPECT_NEAR(ed_->level().road[2].x, 30, 0.1);
    EXPECT_NEAR(ed_->level().road[2].y, 2, 0.1);
    // Drag the new point up to 4 m: one change, however many moves it took.
    s = {pointer("down", at({30, 2})), pointer("move", at({30, 3})), pointer("move", at({30, 4})),
         pointer("up", at({30, 4}))};
    act(s);
    EXPECT_NEAR(ed_->level().road[2].y, 4, 0.1);
    // Keys: the point in focus makes a gap to the next (3), the next point
    // moves on 2 m (Right four times), a run of coins (R) and two more in it (E E).
    s = {key("3"), keyup("3"), key("Tab"), keyup("Tab")};
    for (int i = 0; i < 4; ++i) append(s, {key("Right"), keyup("Right")});
    append(s, {key("R"), keyup("R"), key("E"), keyup("E"), key("E"), keyup("E")});
    append(s, {key("M"), keyup("M")});  // the next theme
    append(s, ctrl("S"));
    act(s);
    ASSERT_TRUE(std::filesystem::exists(file()));
    const levels::Level l = levels::load(file().string());
    EXPECT_EQ(l, ed_->level());
    ASSERT_EQ(l.road.size(), 6u);
    EXPECT_EQ(l.road[2].piece, levels::Piece::Gap);
    EXPECT_NEAR(l.road[3].x, 62, 1e-6);  // 60 m, moved on 4 x 0.5 m
    ASSERT_EQ(l.coins.size(), 1u);
    EXPECT_EQ(l.coins[0].count, 7);
    EXPECT_NEAR(l.coins[0].x, 62, 1e-6);
    EXPECT_EQ(l.theme, "harbour");
    EXPECT_FALSE(ed_->dirty());
    EXPECT_EQ(ed_->message(), "SAVED hill.json");
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(file().parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(EditorTest, UndoAndRedoWalkTheChangesBackAndForth) {
    open("hill");
    const levels::Level fresh = ed_->level();
    std::vector<app::ScriptAction> s = {key("End"), keyup("End")};        // the last point
    append(s, {key("N"), keyup("N")});                                    // a point after it
    append(s, {key("Left"), keyup("Left"), key("Left"), keyup("Left")});  // one move: 1 m
    append(s, {key("P"), keyup("P")});                                    // the police
    act(s);
    const levels::Level edited = ed_->level();
    ASSERT_EQ(edited.road.size(), 6u);
    ASSERT_EQ(edited.actors.size(), 1u);
    EXPECT_EQ(edited.actors[0].kind, levels::Actor::Kind::Police);

    act(ctrl("Z"));
    EXPECT_TRUE(ed_->level().actors.empty());
    EXPECT_EQ(ed_->message(), "UNDONE: ADD POLICE");
    act(ctrl("Z"));  // both nudges together
    EXPECT_NEAR(ed_->level().road.back().x, 190, 1e-6);
    act(ctrl("Z"));
    EXPECT_EQ(ed_->level(), fresh);
    EXPECT_FALSE(ed_->dirty());
    act(ctrl("Z"));
    EXPECT_EQ(ed_->message(), "NOTHING TO UNDO");
    // Redo, with Ctrl+Y and with Ctrl+Shift+Z, brings all of it back.
    act(ctrl("Y"));
    act(ctrl("Y"));
    act({key("LeftCtrl"), key("LeftShift"), key("Z"), keyup("Z"), keyup("LeftShift"),
         keyup("LeftCtrl")});
    EXPECT_EQ(ed_->level(), edited);
    // A new change drops what could still be redone.
    act(ctrl("Z"));
    act({key("K"), keyup("K")});
    act(ctrl("Y"));
    EXPECT_EQ(ed_->message(), "NOTHING TO REDO");
}

// Each level the editor will not ride, and what it says on screen.
TEST_F(EditorTest, ARefusedLevelSaysWhyOnScreenAndIsNotRidden) {
    open("hill");
    struct Case {
        const char* what;
        std::function<void(levels::Level&)> change;
        const char* says;
    };
    const Case cases[] = {
        {"finish before the start", [](levels::Level& l) { l.finish = -5; },
         "THE FINISH (X -5.0 M) LIES BEFORE THE START (X 2.0 M)"},
        {"finish past the road", [](levels::Level& l) { l.finish = 400; },
         "THE FINISH LIES OFF THE ROAD"},
        {"two lights on one spot",
         [](levels::Level& l) {
             levels::Actor a;
             a.kind = levels::Actor::Kind::Light;
             a.x = 50;
             l.actors = {a, a};
         },
         "LIGHT AT X 50.0 M OVERLAPS LIGHT AT X 50.0 M"},
        {"cars of a row in each other",
         [](levels::Level& l) {
             levels::Actor a;
             a.kind = levels::Actor::Kind::Traffic;
             a.x = 50;
             a.count = 3;
             a.spacing = 2;
             l.actors = {a};
         },
         "THE CARS OF THE TRAFFIC AT X 50.0 M OVERLAP (2.0 M APART, A CAR IS 4.4 M LONG)"},
        {"a gap the stock scooter cannot clear",
         [](levels::Level& l) {
             l.road[2].piece = levels::Piece::Gap;  // from 60 m to 120 m
         },
         "THE GAP AT X 60.0 M IS 60.0 M WIDE: THE STOCK SCOOTER AT TOP SPEED CLEARS"},
        {"too many coins",
         [](levels::Level& l) {
             levels::CoinRun c;
             c.x = 10;
             c.count = 500;
             c.spacing = 0.1;
             l.coins = {c, c, c, c};
         },
         "TOO MANY COINS: 2000 OF AT MOST 1500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ed_->edit("CASE", c.change);
        act({key("T"), keyup("T")});
        EXPECT_EQ(ed_->mode(), Editor::Mode::Edit);
        nlohmann::json shown = app::traceFrame(*game_, 0)["editor"];
        ASSERT_FALSE(shown["problems"].empty());
        EXPECT_EQ(shown["problems"][0].get<std::string>().rfind(c.says, 0), 0u)
            << shown["problems"][0];
        EXPECT_EQ(shown["message"].get<std::string>().rfind("THIS LEVEL CANNOT BE RIDDEN YET", 0),
                  0u);
        act({key("Escape"), keyup("Escape")});  // closes the box, the editor stays
        EXPECT_TRUE(ed_->problems().empty());
        EXPECT_TRUE(ed_->isOpen());
        act(ctrl("Z"));
    }
}

// The stock scooter's jump, measured on the game's own physics, clears a
// gap a little shorter than its flight and not one a little longer.
TEST(JumpReach, MeasuredOnTheGamesPhysicsItDecidesWhichGapsRide) {
    const editor::JumpReach r = app::measureJumpReach(SCOOTER_DATA_DIR);
    ASSERT_GT(r.level, 3) << "no flight measured";
    EXPECT_GT(r.speedX, 8);  // m/s: a scooter at top speed
    EXPECT_GT(r.speedY, 0);  // off the ramp's lip, upwards
    EXPECT_NEAR(r.gravity, 9.81, 1.5);
    levels::Level l = editor::newLevel();
    l.road = {{-20, 0},
              {0, 0},
              {40, 0, levels::Piece::Line},
              {46, 1.4, levels::Piece::Line},
              {46.5, 1.4, levels::Piece::Gap},
              {46.5 + r.level - 0.5, 1.4},
              {200, 1.4}};
    auto path = editor::tracePath(l);
    EXPECT_TRUE(editor::rideProblems(l, path, r).empty());
    l.road[5].x = 46.5 + r.level + 0.5;
    path = editor::tracePath(l);
    const auto problems = editor::rideProblems(l, path, r);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].text.rfind("THE GAP AT X 46.5 M", 0), 0u) << problems[0].text;
}

// Every shipped level is one the editor rides: its rules refuse none of them.
TEST(JumpReach, EveryShippedLevelPassesTheEditorsRules) {
    const editor::JumpReach r = app::measureJumpReach(SCOOTER_DATA_DIR);
    for (int n = 1; n <= 20; ++n) {
        const auto file = std::filesystem::path(SCOOTER_DATA_DIR) / "levels" /
                          ("level" + std::to_string(n) + ".json");
        SCOPED_TRACE(file.string());
        const levels::Level l = levels::load(file.string());
        for (const auto& p : editor::rideProblems(l, editor::tracePath(l), r))
            ADD_FAILURE() << p.text;
    }
}

// The whole way, as two runs of the game itself: a level drawn by a script of
// mouse and key actions and saved, then opened again and ridden to its finish.
TEST(EditorProcess, ALevelMadeByAScriptIsSavedReloadedAndFinished) {
    TempDir dir;
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir.path() / name) << text;
        return (dir.path() / name).string();
    };
    // The view opens at 12 px a metre with the world point (31.46, 6) at the
    // middle of its area (270, 44, 1010 x 646): world (x, y) is drawn at
    // (775 + (x - 31.46) * 12, 367 - (y - 6) * 12). The tool bar's 22 buttons
    // are 57.8 px apart from x 4 until it is drawn.
    const std::string make = write("make.jsonl", R"(
{"frame": 2, "tap": [90, 22]}
{"frame": 4, "tap": [877, 415]}
{"frame": 6, "tap": [32, 22]}
{"frame": 8, "down": [877, 415]}
{"frame": 10, "move": [877, 418]}
{"frame": 12, "move": [877, 421]}
{"frame": 14, "up": [877, 421]}
{"frame": 16, "key": "R"}
{"frame": 17, "keyup": "R"}
{"frame": 20, "key": "LeftCtrl"}
{"frame": 21, "key": "S"}
{"frame": 22, "keyup": "S"}
{"frame": 23, "keyup": "LeftCtrl"}
)");
    const std::string base = std::string(SCOOTER_PATH) + " --headless --quiet --data " +
                             dir.path().string() + " --edit hill";
    ASSERT_EQ(std::system((base + " --frames 40 --script " + make).c_str()), 0);
    const auto file = dir.path() / "levels" / "hill.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    const levels::Level l = levels::load(file.string());
    ASSERT_EQ(l.road.size(), 6u);
    EXPECT_NEAR(l.road[2].x, 40.0, 0.1);
    EXPECT_NEAR(l.road[2].y, 1.5, 0.1);
    ASSERT_EQ(l.coins.size(), 1u);
    EXPECT_NEAR(l.coins[0].x, 40.0, 0.1);
    EXPECT_EQ(l.coins[0].count, 5);

    // Opened again: T rides it from the start, the gas held to the finish.
    const std::string ride = write("ride.jsonl", R"(
{"frame": 3, "key": "T"}
{"frame": 4, "keyup": "T"}
{"frame": 200, "press": "accelerator"}
)");
    const auto trace = dir.path() / "trace.jsonl";
    ASSERT_EQ(
        std::system(
            (base + " --frames 1500 --script " + ride + " --trace " + trace.string()).c_str()),
        0);
    std::ifstream in(trace);
    std::string line, last;
    bool finished = false;
    while (std::getline(in, line)) {
        const auto j = nlohmann::json::parse(line);
        if (j.value("finished", false)) {
            finished = true;
            last = line;
            break;
        }
    }
    ASSERT_TRUE(finished) << "the ride never reached the finish";
    const auto j = nlohmann::json::parse(last);
    EXPECT_EQ(j["scene"], Editor::kRideScene);
    EXPECT_EQ(j["editor"]["mode"], "ride");
    EXPECT_EQ(j["coins"], "X 5");  // the run of five over the new hill, all picked up
}

TEST_F(EditorTest, EscapeEndsATestRideBackInTheEditorAsItWasLeft) {
    open("hill");
    // The fourth handle along the road: the road point at 60 m.
    act({key("Tab"),
         keyup("Tab"),
         key("Tab"),
         keyup("Tab"),
         key("Tab"),
         keyup("Tab"),
         key("Tab"),
         keyup("Tab"),
         {0, "wheel", "", 800, 300, 1},
         key("LeftShift"),
         key("T"),
         keyup("T"),
         keyup("LeftShift")});
    ASSERT_EQ(ed_->mode(), Editor::Mode::Ride);
    const auto selected = ed_->selected();
    const engine::Vec2 center = ed_->view().center();
    act({});
    EXPECT_EQ(game_->scenes().activeName(), Editor::kRideScene);
    EXPECT_EQ(ed_->message(), "TEST RIDE FROM X 60.0");  // from the point in focus
    // A retry loads the ride's scene by its name: it is built again.
    const int built = game_->scenes().activations();
    game_->scenes().load(Editor::kRideScene);
    act({});
    EXPECT_EQ(game_->scenes().activations(), built + 1);
    EXPECT_EQ(game_->scenes().activeName(), Editor::kRideScene);
    act({key("Escape"), keyup("Escape")});
    EXPECT_EQ(ed_->mode(), Editor::Mode::Edit);
    EXPECT_EQ(game_->scenes().activeName(), "Start");
    EXPECT_EQ(ed_->selected(), selected);
    EXPECT_EQ(ed_->view().center(), center);
    EXPECT_EQ(game_->time().timeScale, 1);
}

// From the main menu: MY LEVELS, NEW, a save, and back to MY LEVELS on the level that now
// holds it; EDIT opens it again, and a second NEW takes the next free name.
TEST(MyLevels, NewFromTheMainMenuIsEditedSavedAndListed) {
    TempDir data;
    app::LaunchOptions o;
    o.data = data.path();
    o.logToStderr = false;
    o.scene = "Start";
    auto game = app::startGame(o);
    ASSERT_TRUE(app::runUntilScene(*game, "Start"));
    app::RunOptions run;
    run.script = app::readScript(R"([
        {"frame": 2, "click": "mylevelsb"},
        {"frame": 8, "key": "N"}, {"frame": 9, "keyup": "N"},
        {"frame": 12, "key": "P"}, {"frame": 13, "keyup": "P"},
        {"frame": 14, "key": "LeftCtrl"}, {"frame": 15, "key": "S"},
        {"frame": 16, "keyup": "S"}, {"frame": 17, "keyup": "LeftCtrl"},
        {"frame": 20, "key": "Escape"}, {"frame": 21, "keyup": "Escape"}])");
    run.frames = 30;
    EXPECT_EQ(app::run(*game, run).unresolved, 0);
    const auto file = data.path() / "levels" / "level-1.json";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(levels::load(file.string()).actors.size(), 1u);
    auto* ed = game->platform<Editor>();
    EXPECT_FALSE(ed->isOpen());
    auto shown = app::traceFrame(*game, 0);
    EXPECT_EQ(shown["scene"], "levels");
    ASSERT_TRUE(shown.contains("myLevels")) << shown.dump();
    ASSERT_EQ(shown["myLevels"]["levels"].size(), 1u);
    EXPECT_EQ(shown["myLevels"]["levels"][0]["file"], "level-1.json");
    EXPECT_EQ(shown["myLevels"]["chosen"]["file"], "level-1.json");
    // Not finished yet: nothing to publish.
    EXPECT_EQ(shown["myLevels"]["chosen"]["publish"], false);
    EXPECT_FALSE(game->quitRequested());
    run.script = app::readScript(R"([
        {"frame": 1, "key": "E"}, {"frame": 2, "keyup": "E"}])");
    run.frames = 5;
    app::run(*game, run);
    ASSERT_TRUE(ed->isOpen());
    EXPECT_EQ(ed->file(), file);
    EXPECT_EQ(ed->level().actors.size(), 1u);
    run.script = app::readScript(R"([
        {"frame": 1, "key": "Escape"}, {"frame": 2, "keyup": "Escape"},
        {"frame": 4, "key": "Escape"}, {"frame": 5, "keyup": "Escape"},
        {"frame": 7, "key": "N"}, {"frame": 8, "keyup": "N"}])");
    run.frames = 10;
    app::run(*game, run);
    ASSERT_TRUE(ed->isOpen());
    EXPECT_EQ(ed->file(), data.path() / "levels" / "level-2.json");
    // Out of the editor, BACK from MY LEVELS goes back to the main menu it was opened from.
    run.script = app::readScript(R"([
        {"frame": 1, "key": "Escape"}, {"frame": 2, "keyup": "Escape"},
        {"frame": 4, "key": "Escape"}, {"frame": 5, "keyup": "Escape"}])");
    run.frames = 12;
    app::run(*game, run);
    EXPECT_FALSE(ed->isOpen());
    EXPECT_EQ(game->scenes().activeName(), "Start");
}

// The level's title typed, traffic's spacing and looks set, a gap's tall roof: saved and read back.
TEST_F(EditorTest, TitleSettingsAndATallRoofAreSetByKeysAndSaved) {
    open("hill");
    std::vector<app::ScriptAction> s = {
        key("I"), keyup("I"), {0, "text", "Hill Run", 0, 0, 0}, key("Enter"), keyup("Enter")};
    // Typed and left with Escape: the title stays; a title past 32 bytes is not taken.
    append(s, {key("I"),
               keyup("I"),
               {0, "text", " and more", 0, 0, 0},
               {0, "text", std::string(30, 'x'), 0, 0, 0},
               key("Escape"),
               keyup("Escape")});
    append(s, {key("Home"), keyup("Home"), key("3"), keyup("3"), key("H"), keyup("H")});
    append(s, {key("V"), keyup("V"), key("G"), keyup("G"), key("E"), keyup("E"), key("E"),
               keyup("E"), key("G"), keyup("G"), key("E"), keyup("E")});
    append(s, ctrl("S"));
    act(s);
    EXPECT_EQ(ed_->level().title, "Hill Run");
    const levels::Level saved = levels::load(file().string());
    EXPECT_EQ(saved, ed_->level());
    EXPECT_EQ(saved.title, "Hill Run");
    EXPECT_EQ(saved.road[0].piece, levels::Piece::Gap);
    EXPECT_TRUE(saved.road[0].tall);
    ASSERT_EQ(saved.actors.size(), 1u);
    EXPECT_EQ(saved.actors[0].spacing, 10.0);
    EXPECT_EQ(saved.actors[0].kinds, std::vector<std::string>{"hatchback"});
    // Each is a change of its own: three undos take the looks, the spacing and the car back.
    act(ctrl("Z"));
    EXPECT_EQ(ed_->level().actors[0].kinds.size(), 3u);
    act(ctrl("Z"));
    EXPECT_EQ(ed_->level().actors[0].spacing, 9.0);
}

// Every setting, stepped far past its ends either way, stays within what a level file takes.
TEST(LevelSettings, StayWithinWhatALevelFileTakes) {
    using AK = levels::Actor::Kind;
    levels::Level l = editor::newLevel();
    l.coins = {{levels::CoinRun::Kind::Run, 10, 0, 4}, {levels::CoinRun::Kind::Arc, 30, 0, 3}};
    for (AK kind : {AK::Traffic, AK::Kicker, AK::Overpass, AK::RampZone, AK::Block}) {
        levels::Actor a;
        a.kind = kind;
        a.x = 40;
        a.x1 = 60;
        a.deck = 10;
        a.width = 2;
        a.height = 2;
        l.actors.push_back(a);
    }
    std::vector<ItemRef> items = {{K::Coins, 0}, {K::Coins, 1}};
    for (int i = 0; i < static_cast<int>(l.actors.size()); ++i) items.push_back({K::Actor, i});
    for (const ItemRef& item : items) {
        const auto names = editor::settingsOf(l, item);
        EXPECT_FALSE(names.empty()) << editor::kindName(l, item);
        for (std::size_t n = 0; n < names.size(); ++n)
            for (int by : {5000, -5000, 1}) {
                SCOPED_TRACE(editor::kindName(l, item) + " " + names[n] + " " + std::to_string(by));
                for (int k = 0; k < std::abs(by); ++k)
                    ASSERT_TRUE(editor::stepSetting(l, item, n, by > 0 ? 1 : -1));
                const std::string text = levels::write(l);
                EXPECT_EQ(levels::write(levels::parse(text, "set.json")), text);
            }
    }
    EXPECT_TRUE(editor::settingsOf(l, {K::Start, 0}).empty());
    EXPECT_FALSE(editor::stepSetting(l, {K::Point, 1}, 0, 1));
}

TEST_F(EditorTest, LeavingWithUnsavedChangesAsksFirst) {
    open("hill");
    act({key("P"), keyup("P"), key("Escape"), keyup("Escape")});
    EXPECT_TRUE(ed_->isOpen());
    EXPECT_EQ(ed_->message(), "UNSAVED CHANGES: ESCAPE AGAIN LEAVES WITHOUT SAVING, CTRL+S SAVES");
    act({key("Escape"), keyup("Escape")});
    EXPECT_FALSE(ed_->isOpen());
    EXPECT_TRUE(game_->quitRequested());  // opened by --edit: leaving ends the game
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(EditorTest, AFileThatIsNoLevelIsRefusedWithItsFault) {
    std::filesystem::create_directories(data_.path() / "levels");
    std::ofstream(file()) << R"({"format": 1, "theme": "meadow", "road": [[0, 0]], "finish": 5})";
    app::LaunchOptions o;
    o.data = data_.path();
    o.logToStderr = false;
    o.edit = "hill";
    try {
        app::startGame(o);
        FAIL() << "opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("hill.json"), std::string::npos) << e.what();
    }
}

}  // namespace
