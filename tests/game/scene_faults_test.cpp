// Broken and hostile scene files: every fault is the loader's error naming the
// file, the object and the field; nothing of the file stays; no value that
// passes the checks makes Box2D assert or a drawing loop run away.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "app/boot.h"
#include "app/gametypes.h"
#include "engine/core/drawables.h"
#include "engine/core/game.h"
#include "engine/core/loader.h"
#include "engine/core/scenes.h"
#include "engine/platform/renderer.h"
#include "race_fixture.h"
#include "rider/followers.h"

namespace {

using testing_support::TempDir;

// GoogleTest builds a new fixture for each TEST_F, so each test starts with its own game. Inside
// one test the game is shared: the objects of a scene that loads stay in it, and the next load or
// frame works on top of them.
class SceneFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::GameOptions o;
        o.assetFolder = SCOOTER_DATA_DIR;  // the shipped prefabs
        o.dataFolder = dir_.path();
        o.headless = true;
        o.logToStderr = false;
        game_ = std::make_unique<engine::Game>(o, nullptr);
        // Has to run before the first load, because the case files name the game's own component
        // types, which are looked up in this registry.
        app::registerGameTypes(game_->types());
    }
    // The loader's message for a scene text, or "" when it loads.
    std::string loadError(const std::string& text) {
        // Counted anew on each call, since an earlier scene of the same test may have loaded and
        // left its objects there. A refused file has to bring the count back to this number, not
        // to zero.
        size_t before = game_->scene().objects().size();
        // Parsing happens inside the try as well, so a syntax error comes back as a message just
        // like a bad field. Only SceneError is caught: any other exception leaves this helper and
        // fails the test, which is how a fault that escapes the loader's own error type shows up.
        try {
            engine::SceneLoader(*game_).instantiate(engine::parseJson(text, "case.json"),
                                                    "case.json");
        } catch (const engine::SceneError& e) {
            EXPECT_EQ(game_->scene().objects().size(), before)
                << "objects of the faulty file stayed";
            return e.what();
        }
        return "";
    }
    std::string lastLog() {
        // Calling back() on an empty list is undefined, hence the check first. Only the newest
        // entry is given, so read it before anything else can write to the log.
        return game_->log().recent().empty() ? "" : game_->log().recent().back();
    }

    // Declared before game_ on purpose: members are destroyed in reverse order, so the game is
    // gone before the folder it was given for its data.
    TempDir dir_;
    std::unique_ptr<engine::Game> game_;
};

// One object entry inside a scene.
std::string scene(const std::string& objects, const std::string& head = "\"format\": 1") {
    // Both parts are pasted in unchecked, so a case can spoil the head as well as the objects.
    // With no objects and a head of "format": 1.5 the text becomes {"format": 1.5, "objects": []}.
    // A head that is passed in replaces the default, so it must bring its own "format" when the
    // fault lies elsewhere.
    return "{" + head + ", \"objects\": [" + objects + "]}";
}
// The extra text lands straight after the position and so must begin with a comma, as in ,
// "angle": 1e39. Several components go into the first argument with their commas already between
// them.
std::string body(const std::string& components, const std::string& extra = "") {
    return R"({"name": "thing", "position": [0, 1])" + extra + R"(, "components": [)" + components +
           "]}";
}
const std::string kBox = R"({"type": "BoxCollider", "size": [1, 1]})";

// One broken file and what its error must say. The pieces in mustName are looked for one by one,
// anywhere in the message, so its wording and order may change as long as each piece is still
// there.
struct FaultCase {
    const char* what;
    std::string text;
    std::vector<std::string> mustName;
};

TEST_F(SceneFaults, EveryFaultNamesFileObjectAndFieldAndLeavesNothing) {
    // The value 1e39 recurs because it is a valid double but lies above the largest float, about
    // 3.4e38: it gets through the JSON parser and has to be stopped by the field's own check.
    // Other cases break a rule only in combination. Parent and child at 9e5 each are within range,
    // yet the child ends up at 1.8e6; a step of 0.01 is allowed, yet over 9000 units it asks for
    // some 900,000 samples. Category 65536 is one more than 16 bits can hold.
    const FaultCase cases[] = {
        // Faults that used to escape as other exceptions and abort the game.
        {"format as text",
         scene("", R"("format": "1")"),
         {"case.json", "(scene)", "\"format\"", "unsupported"}},
        {"format true", scene("", R"("format": true)"), {"\"format\"", "unsupported"}},
        {"format 1.5", scene("", R"("format": 1.5)"), {"\"format\"", "unsupported"}},
        {"reference index out of range",
         scene(
             R"({"name": "scooter", "components": [{"type": "Player", "rearwheel": "scooter#99999999999"}]})"),
         {"\"scooter\"", "Player.rearwheel", "out of range"}},
        // Numbers that reached Box2D and aborted or hung it.
        {"position 1e39",
         scene(R"({"name": "thing", "position": [1e39, 0], "components": [{"type": "Body"}]})"),
         {"\"thing\"", "\"position\"", "out of range"}},
        {"angle 1e39",
         scene(body(kBox, R"(, "angle": 1e39)")),
         {"\"thing\"", "\"angle\"", "out of range"}},
        {"parent and child sum beyond the world",
         scene(
             R"({"name": "p", "position": [9e5, 0], "children": [{"name": "c", "position": [9e5, 0]}]})"),
         {"\"c\"", "\"position\"", "world coordinates"}},
        {"mass 1e39",
         scene(body(R"({"type": "Body", "mass": 1e39}, )" + kBox)),
         {"\"thing\"", "Body.mass", "out of range"}},
        {"radius 1e30",
         scene(body(R"({"type": "CircleCollider", "radius": 1e30})")),
         {"CircleCollider.radius", "out of range"}},
        {"density 0 on a dynamic body",
         scene(body(R"({"type": "Body"}, {"type": "BoxCollider", "density": 0})")),
         {"\"thing\"", "BoxCollider", "density must be above 0"}},
        {"negative density",
         scene(body(R"({"type": "BoxCollider", "density": -2})")),
         {"BoxCollider.density", "out of range"}},
        {"chain point 1e39",
         scene(body(R"({"type": "ChainCollider", "points": [[0, 0], [1e39, 0]]})")),
         {"ChainCollider.points", "out of range"}},
        {"gravity -1e39",
         scene("", R"("format": 1, "gravity": [0, -1e39])"),
         {"(scene)", "\"gravity\"", "out of range"}},
        {"gravity beyond the bound",
         scene("", R"("format": 1, "gravity": [0, -5000])"),
         {"\"gravity\"", "-1000 to 1000"}},
        // Loops that stop advancing.
        {"smoothed chain step 1e-7",
         scene(body(
             R"({"type": "ChainCollider", "smooth": true, "step": 1e-7, "points": [[0, 0], [5, 1], [10, 0]]})")),
         {"ChainCollider.step", "out of range"}},
        {"smoothed chain with too many samples",
         scene(body(
             R"({"type": "ChainCollider", "smooth": true, "step": 0.01, "points": [[0, 0], [5000, 1], [9000, 0]]})")),
         {"ChainCollider", "smoothed chain would have", "larger"}},
        {"camera size 1e39",
         scene(body(R"({"type": "Camera2D", "size": 1e39})")),
         {"Camera2D.size", "out of range"}},
        {"hills period 0",
         scene(body(R"({"type": "Hills", "period": 0})")),
         {"Hills.period", "out of range"}},
        {"lane dashes 1e-7 apart",
         scene(body(R"({"type": "Terrain", "dashLength": 1e-7, "dashGap": 0})")),
         {"\"thing\"", "Terrain", "0.1 m"}},
        // Blamed on the wrong object or field before.
        {"name of the wrong kind after another object",
         scene(
             R"({"name": "finishgate", "components": [{"type": "BoxCollider", "size": [2, 3]}]}, {"prefab": "coin", "name": 5})"),
         {"\"objects[1]\"", "\"name\"", "must be a text"}},
        {"missing prefab after another object",
         scene(
             R"({"name": "finishgate", "components": [{"type": "BoxCollider", "size": [2, 3]}]}, {"prefab": "nosuchcoin", "name": "coin1"})"),
         {"\"coin1\"", "\"prefab\"", "nosuchcoin", "not found"}},
        {"children of the wrong kind after a component",
         scene(
             R"({"name": "ground", "components": [{"type": "Terrain", "road": "#333333"}], "children": 5})"),
         {"\"ground\"", "\"children\"", "must be a list"}},
        {"no objects after the materials",
         R"({"format": 1, "materials": {"tyrefront": {"friction": 0.9}}})",
         {"(scene)", "\"objects\"", "needs an \"objects\" list"}},
        {"unnamed child",
         scene(R"({"name": "p", "children": [{}, {"position": "left"}]})"),
         {"\"p/children[1]\"", "\"position\""}},
        // Leniencies.
        {"colour with signs",
         scene(body(
             R"({"type": "Shape", "parts": [{"circle": [0, 0], "radius": 1, "color": "#+f-f+f"}]})")),
         {"Shape.parts", "bad colour \"#+f-f+f\""}},
        {"whole number cut",
         scene(body(R"({"type": "BoxCollider", "category": 99999999999999})")),
         {"BoxCollider.category", "does not fit"}},
        {"category beyond 16 bits",
         scene(body(R"({"type": "BoxCollider", "category": 65536})")),
         {"BoxCollider.category", "out of range"}},
        {"negative box size",
         scene(body(R"({"type": "BoxCollider", "size": [-1, 1]})")),
         {"BoxCollider.size", "out of range"}},
        {"negative circle radius",
         scene(body(R"({"type": "CircleCollider", "radius": -0.5})")),
         {"CircleCollider.radius", "out of range"}},
        {"chain of no points",
         scene(body(R"({"type": "ChainCollider", "points": []})")),
         {"ChainCollider.points", "at least two"}},
        {"chain of one point",
         scene(body(R"({"type": "ChainCollider", "points": [[1, 1]]})")),
         {"at least two"}},
        {"chain of repeated points",
         scene(body(R"({"type": "ChainCollider", "points": [[1, 1], [1, 1.001]]})")),
         {"ChainCollider.points", "point 1 repeats"}},
        {"degenerate polygon",
         scene(body(R"({"type": "PolygonCollider", "points": [[0, 0], [1, 0], [2, 0]]})")),
         {"PolygonCollider.points", "no area"}},
        {"zero camera size",
         scene(body(R"({"type": "Camera2D", "size": 0})")),
         {"Camera2D.size", "out of range"}},
        {"negative camera size",
         scene(body(R"({"type": "Camera2D", "size": -5})")),
         {"Camera2D.size"}},
        {"duplicate object names",
         scene(body(kBox) + "," + body(kBox)),
         {"\"thing\"", "another object of the scene has this name"}},
        {"duplicate child names",
         scene(R"({"name": "p", "children": [{"name": "a"}, {"name": "a"}]})"),
         {"\"a\"", "another child of \"p\""}},
        {"unknown body type",
         scene(body(R"({"type": "Body", "bodyType": "dynamc"}, )" + kBox)),
         {"Body", "\"dynamc\""}},
        {"misspelt object key",
         scene(R"({"name": "p", "postion": [1, 2]})"),
         {"\"objects[0]\"", "\"postion\""}},
        {"unknown scene key", scene("", R"("format": 1, "gravty": [0, -9.81])"), {"\"gravty\""}},
        {"fields for a component the prefab lacks",
         scene(R"({"prefab": "coin", "name": "c", "fields": {"Body": {"mass": 2}}})"),
         {"\"c\"", "\"fields\"", "no \"Body\""}},
        {"fields on a plain object",
         scene(R"({"name": "c", "fields": {}})"),
         {"\"c\"", "no prefab instance"}},
        {"prefab path",
         scene(R"({"prefab": "../scenes/level1", "name": "x"})"),
         {"\"x\"", "not a prefab name"}},
        {"suspension typo",
         scene(body(R"({"type": "WheelJoint", "suspension": {"frequncy": 4}})")),
         {"WheelJoint.suspension", "\"frequncy\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err = loadError(c.text);
        // A fatal check: a file that loads ends the whole test here, since its objects would stay
        // in the game and muddle the cases after it.
        ASSERT_FALSE(err.empty()) << "loaded";
        for (const auto& s : c.mustName) EXPECT_NE(err.find(s), std::string::npos) << err;
        // A frame after each refusal shows that the game still runs, and that nothing half built
        // was left where the frame would touch it.
        game_->frame();
    }
}

TEST_F(SceneFaults, SyntaxErrorsGiveLineAndColumnInScenesPrefabsAndTheBuildList) {
    try {
        // The column is that of the last character of the token that did not fit. In the third
        // line the brace is at column 5, the name takes 6 to 11, and the unexpected "x" fills 13
        // to 15, so 15 is reported.
        engine::parseJson("{\"format\": 1,\n \"objects\": [\n    {\"name\" \"x\"}]}",
                          "broken.json");
        FAIL() << "parsed";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json: not valid JSON at line 3, column 15"),
                  std::string::npos)
            << e.what();
    }
    try {
        // Unlike 1e39, this number is too large even for a double, so the parser itself refuses it
        // before any range check can see the field. The parser's own exception must still come out
        // as a SceneError with the file's name.
        engine::parseJson("{\"format\": 1, \"gravity\": [0, -1e400]}", "huge.json");
        ADD_FAILURE() << "parsed";
    } catch (const engine::SceneError& e) {
        EXPECT_NE(std::string(e.what()).find("huge.json: not valid JSON: number overflow"),
                  std::string::npos)
            << e.what();
    }
    TempDir assets;
    std::filesystem::create_directories(assets.path() / "scenes");
    std::filesystem::create_directories(assets.path() / "prefabs");
    // Each of these streams is a temporary that closes at the end of its statement, so the files
    // are complete on disk before the game below reads them.
    std::ofstream(assets.path() / "prefabs" / "bad.json")
        << "{\n  \"name\": \"bad\",\n  \"tag\": }\n";
    std::ofstream(assets.path() / "build.json")
        << R"({"format": 1, "scenes": [{"name": "a", "file": "scenes/a.json"}]})";
    // The sound object comes first on purpose: it gives the load something to take back when the
    // second one fails on its prefab.
    std::ofstream(assets.path() / "scenes" / "a.json")
        << scene(R"({"name": "first"}, {"prefab": "bad", "name": "b1"})");
    engine::GameOptions o;
    o.assetFolder = assets.path();
    o.dataFolder = dir_.path() / "other";
    o.headless = true;
    o.logToStderr = false;
    // A second game beside the fixture's, because the broken prefab has to be found in the asset
    // folder made here. It needs no game types, as its scene has plain objects only.
    engine::Game g(o, nullptr);
    EXPECT_FALSE(g.scenes().loadNow(0));
    std::string err = g.scenes().lastLoadError();
    // The message has to lead the reader down the whole chain: the scene file, the object in it,
    // the prefab that object asks for, the prefab's file and the place in that file. The stray
    // brace is the tenth character of the third line.
    for (const char* s : {"a.json", "\"b1\"", "prefab \"bad\"", "bad.json", "line 3, column 10"})
        EXPECT_NE(err.find(s), std::string::npos) << err;
    EXPECT_EQ(g.scene().findAny("first"), nullptr);
    EXPECT_EQ(g.scenes().failedLoads(), 1);

    // The build list: a syntax error, and two scenes of one name.
    struct {
        const char* text;
        const char* mustName;
    } lists[] = {
        {"{\"format\": 1,\n \"scenes\": [,]}", "line 2, column 13"},
        {R"({"format": 1, "scenes": [{"name": "a", "file": "x"}, {"name": "a", "file": "y"}]})",
         "\"a\" is taken by scene 0"},
        {R"({"format": true, "scenes": []})", "unsupported format"},
        {R"({"format": 1, "scenes": [{"name": "a", "file": "x", "build": ""}]})",
         "scene 0: \"build\" names the builder of its scene"},
    };
    for (const auto& l : lists) {
        // Opening an ofstream truncates the file, so each text fully replaces the build list
        // before it. The lists are read straight from the folder, without starting another game.
        std::ofstream(assets.path() / "build.json") << l.text;
        try {
            engine::SceneManager::readBuildList(assets.path());
            ADD_FAILURE() << "accepted " << l.text;
        } catch (const engine::SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(l.mustName), std::string::npos) << e.what();
        }
    }
}

// A scene made from a source file by a builder: built when it loads, its
// builder's refusal and a builder the game lacks told as a load's fault.
TEST_F(SceneFaults, ASceneMadeByABuilderLoadsAndItsFaultsAreTold) {
    TempDir assets;
    std::filesystem::create_directories(assets.path() / "src");
    // Both entries share one source, so the second can fail only because of its builder: "nobody"
    // is never registered. That is no fault of the list itself, which is read without complaint,
    // but of the load that needs the builder.
    std::ofstream(assets.path() / "build.json") << R"({"format": 1, "scenes": [
        {"name": "made", "file": "src/made.txt", "build": "words"},
        {"name": "other", "file": "src/made.txt", "build": "nobody"}]})";
    std::ofstream(assets.path() / "src" / "made.txt") << "first second";
    engine::GameOptions o;
    o.assetFolder = assets.path();
    o.dataFolder = dir_.path() / "made";
    o.headless = true;
    o.logToStderr = false;
    engine::Game g(o, nullptr);
    // One object a word; a source that has "bad" in it is refused.
    g.scenes().setBuilder("words", [](const std::string& text, const std::string& file) {
        // The builder reports a refusal by throwing. The load has to catch that, return false and
        // keep the text for lastLoadError, so no exception reaches the caller.
        if (text.find("bad") != std::string::npos) throw engine::SceneError(file + ": a bad word");
        nlohmann::json objects = nlohmann::json::array();
        std::istringstream words(text);
        // The double braces matter: nlohmann::json turns a list of pairs that start with a string
        // into an object, so each word becomes {"name": word}. The text "first second" gives two
        // objects.
        for (std::string w; words >> w;) objects.push_back({{"name", w}});
        return nlohmann::json{{"format", 1}, {"objects", objects}};
    });
    ASSERT_TRUE(g.scenes().loadNow(0)) << g.scenes().lastLoadError();
    EXPECT_NE(g.scene().findAny("second"), nullptr);
    EXPECT_FALSE(g.scenes().loadNow(1));
    EXPECT_NE(
        g.scenes().lastLoadError().find("made.txt: its scene is made by the builder \"nobody\""),
        std::string::npos)
        << g.scenes().lastLoadError();
    // The same scene loaded a moment ago. That it now fails shows the source is read and built
    // again at each load, not kept from the first one.
    std::ofstream(assets.path() / "src" / "made.txt", std::ios::trunc) << "a bad one";
    EXPECT_FALSE(g.scenes().loadNow(0));
    EXPECT_NE(g.scenes().lastLoadError().find("made.txt: a bad word"), std::string::npos)
        << g.scenes().lastLoadError();
    // A scene added while the game runs, after the build list's.
    std::ofstream(assets.path() / "extra.txt") << "third";
    // The build list holds scenes 0 and 1, so the new one gets 2. The path is given in full here,
    // while the list's are relative to the asset folder. Adding the same name again below must
    // return 2 once more and not make a scene 3.
    const int extra = g.scenes().addScene("extra", (assets.path() / "extra.txt").string(), "words");
    EXPECT_EQ(extra, 2);
    ASSERT_TRUE(g.scenes().loadNow(extra)) << g.scenes().lastLoadError();
    EXPECT_NE(g.scene().findAny("third"), nullptr);
    EXPECT_EQ(g.scenes().addScene("extra", (assets.path() / "extra.txt").string(), "words"), extra);
}

TEST_F(SceneFaults, ValuesAtTheEdgesOfTheRangesSimulate) {
    // Far out, heavy, fast and small: Box2D must take all of it without asserting.
    std::string text = scene(
        R"({"name": "far", "position": [999000, -999000], "angle": 999999, "components": [{"type": "Body", "mass": 1e6, "inertia": 1e7, "linearDrag": 0}, {"type": "CircleCollider", "radius": 0.001, "density": 1e5}]},)"
        R"({"name": "tiny", "position": [0, 5], "components": [{"type": "Body", "gravityScale": 100}, {"type": "BoxCollider", "size": [0.001, 0.001], "density": 0.001}]},)"
        R"({"name": "ground", "components": [{"type": "ChainCollider", "smooth": true, "step": 0.01, "points": [[-500, 0], [0, 1], [500, 0]]}, {"type": "Terrain"}]})",
        R"("format": 1, "gravity": [1000, -1000])");
    ASSERT_EQ(loadError(text), "");
    for (int i = 0; i < 120; ++i) game_->frame();
    // A simulation that blows up shows as an infinite or NaN position, and the smallest body under
    // a hundredfold gravity is a likely place for it.
    EXPECT_TRUE(std::isfinite(game_->scene().findAny("tiny")->position().y));
}

TEST_F(SceneFaults, PositionsWrittenAtRunTimeAreCheckedToo) {
    ASSERT_EQ(
        loadError(scene(
            R"({"name": "p", "position": [1, 2], "components": [{"type": "Body"}, {"type": "BoxCollider"}], "children": [{"name": "c", "position": [0, 1]}]})")),
        "");
    engine::GameObject* p = game_->scene().findAny("p");
    engine::GameObject* c = game_->scene().findAny("c");
    const float inf = std::numeric_limits<float>::infinity(),
                nan = std::numeric_limits<float>::quiet_NaN();
    // The first letter of each text also picks the object: those that begin with "local" write to
    // the child, the others to the parent. NaN is tried beside infinity because every ordered
    // comparison with it is false, so a range check can miss it. The 2e6 is finite and merely too
    // far out.
    struct {
        const char* what;
        std::function<void()> write;
    } writes[] = {
        {"position",
         [&] {
             p->setPosition({1e30f, 0, 0});
         }},
        {"position",
         [&] {
             p->setPosition({nan, 0, 0});
         }},
        {"position",
         [&] {
             p->setPosition({0, -inf, 0});
         }},
        {"local position",
         [&] {
             c->setLocalPosition({2e6f, 0, 0});
         }},
        {"local position",
         [&] {
             c->setLocalPosition({0, nan, 0});
         }},
        {"angle", [&] { p->setAngle(inf); }},
        {"local angle", [&] { c->setLocalAngle(nan); }},
    };
    for (auto& w : writes) {
        SCOPED_TRACE(w.what);
        // Taken again in each round, since the frame that ends a round may move the body. The
        // child is watched too, as its place follows from the parent's position and angle.
        engine::Vec3 before = p->position(), childBefore = c->position();
        w.write();
        EXPECT_EQ(p->position(), before);
        EXPECT_EQ(c->position(), childBefore);
        // For the child this looks for: object "c": local position. It has to come before the next
        // frame, which may log something of its own.
        EXPECT_NE(lastLog().find(std::string("object \"") + (w.what[0] == 'l' ? "c" : "p") +
                                 "\": " + w.what),
                  std::string::npos)
            << lastLog();
        game_->frame();
    }
    p->setPosition({5, 6, 0});  // a sane move still moves
    EXPECT_EQ(p->position(), (engine::Vec3{5, 6, 0}));
}

TEST_F(SceneFaults, SceneryDrawingStaysBoundedAtAnyView) {
    // Views a camera in the data can no longer give, but code might: the
    // loops that walk them must end, whatever the floats do.
    ASSERT_EQ(
        loadError(scene(
            R"({"name": "h", "components": [{"type": "Hills", "style": "hills"}, {"type": "Hills", "style": "trees"}, {"type": "Hills", "style": "city"}]},)"
            R"({"name": "g", "components": [{"type": "Terrain", "points": [[-1e6, 0], [1e6, 0]], "dashLength": 0.05, "dashGap": 0.05}]})")),
        "");
    auto renderer = engine::gfx::Renderer::createOffscreen();
    engine::GameObject* hills = game_->scene().findAny("h");
    // Near 1e30 neighbouring floats lie about 7.6e22 apart, so adding a few metres changes nothing
    // and a loop that steps by adding would never end. Near 9e5 the spacing is 0.0625, more than a
    // dash of 0.05.
    const engine::View views[] = {
        {{1e30f, 0}, 1e-30f},  // the scooter far out, a camera of size 1e39
        {{0, 0}, 1e-35f},
        {{9e5f, 0}, 0.05f},  // floats at 1e6 move in steps of 1/16 m
    };
    for (const auto& v : views) {
        engine::DrawContext ctx{*renderer, v, {}, {}};
        for (auto& comp : hills->components()) {
            // The cast is unchecked and holds only because "h" carries nothing but Hills
            // components. Give it a component that cannot be drawn and this is undefined
            // behaviour. A loop that never ends shows as a test that hangs; the count below
            // catches one that ends far too late.
            static_cast<engine::Drawable*>(comp.get())->draw(ctx);
            EXPECT_LT(ctx.vertices.size(), 1000000u);
        }
        game_->scene().findAny("g")->get<engine::Terrain>()->draw(ctx);
    }
}

}  // namespace

namespace {

TEST(SceneReferences, AReferenceToACopyThatDestroysItselfMovesToTheSurvivor) {
    // A scene that carries its own save manager, and a follower told to follow
    // it: the copy destroys itself while waking, and the follower must not be
    // left holding the freed object (found by the scene-loader fuzz target).
    TempDir data;
    app::LaunchOptions o;
    o.data = data.path();
    o.logToStderr = false;
    auto game = app::startGame(o);
    // Fetched before the second file is loaded, while there is only one object of this name, so
    // the pointer cannot be the copy's.
    engine::GameObject* survivor = game->scene().findAny("saveman");
    ASSERT_NE(survivor, nullptr);
    engine::SceneLoader(*game).instantiate(
        engine::parseJson(R"({"format": 1, "objects": [{"prefab": "saveman"},
            {"name": "bg", "components": [{"type": "backgroud", "player": "saveman"}]}]})",
                          "copy.json"),
        "copy.json");
    auto* follower = game->scene().findAny("bg")->get<BackgroundFollower>();
    // Checked before any frame runs: the reference must already have moved when instantiate
    // returns. The field is called "player" in the file but fills the follower's target.
    EXPECT_EQ(follower->target, survivor);
    for (int i = 0; i < 3; ++i) game->frame();  // the copy is freed; the follower reads its target
    EXPECT_EQ(follower->target, survivor);
}

}  // namespace
