// Prefabs that contain prefabs, prefab variants and per-instance overrides
// of a prefab's child objects, on small prefabs of their own.

#include <gtest/gtest.h>

#include "engine/core/game.h"
#include "engine/core/loader.h"
#include "engine/core/registry.h"
#include "race_fixture.h"

namespace {

using nlohmann::json;
using testing_support::TempDir;

// Test component with a single text field. Scene data reaches it under the registered name
// "Probe", not under its class name.
class Label : public engine::Component {
  public:
    std::string label;
};

class Prefabs : public ::testing::Test {
  protected:
    // Probe has to be registered before load() is called, because the overrides in these tests set
    // its label by type and field name.
    void SetUp() override {
        game_ = testing_support::testDataGame(dir_.path());
        game_->types().add<Label>("Probe").field("label", &Label::label);
    }
    // Wraps a bare JSON array of objects in a scene document and returns the root objects.
    // "inline.json" is passed as the source name, which the fault test expects to find in every
    // error text. Malformed JSON would throw nlohmann's own exception here, not a SceneError.
    std::vector<engine::GameObject*> load(const char* objects) {
        json doc = {{"format", 1}, {"objects", json::parse(objects)}};
        return engine::SceneLoader(*game_).instantiate(doc, "inline.json");
    }
    // Walks a slash-separated path one child level at a time and returns null as soon as a step is
    // not found. For "car1/front" the first round takes "car1" and moves from to 5, the second
    // takes "front", finds no further slash and stops.
    static engine::GameObject* child(engine::GameObject* o, const std::string& path) {
        size_t from = 0;
        while (o) {
            size_t slash = path.find('/', from);
            std::string part =
                path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            engine::GameObject* next = nullptr;
            // The loop does not stop at a match, so among children of the same name the last one
            // wins.
            for (auto* c : o->children())
                if (c->name() == part) next = c;
            o = next;
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        return o;
    }
    // Returns "?" for a missing object or one without a Label, so a wrong path fails the
    // comparison instead of dereferencing null.
    static std::string label(engine::GameObject* o) {
        return o && o->get<Label>() ? o->get<Label>()->label : "?";
    }

    // Declared before game_ so that it is destroyed after it: the game is built on this
    // directory's path.
    TempDir dir_;
    std::unique_ptr<engine::Game> game_;
};

TEST_F(Prefabs, InstancesOverrideChildObjectsOfTheirPrefab) {
    auto roots = load(R"([
        {"prefab": "cart", "name": "plain"},
        {"prefab": "cart", "name": "changed", "override": {
            "body": {"tag": "hull", "fields": {"Probe": {"label": "hull"}}},
            "front": {"active": false, "position": [3, 1, 0]}}}])");
    // Fatal on purpose, since roots[0] and roots[1] are used below.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(label(child(roots[0], "body")), "body");
    EXPECT_EQ(label(child(roots[0], "front")), "wheel");  // a prefab inside a prefab
    EXPECT_EQ(child(roots[0], "front")->tag(), "wheel");
    EXPECT_EQ(child(roots[0], "front")->localPosition(), (engine::Vec3{1, 0, 0}));
    auto* changed = roots[1];
    EXPECT_EQ(child(changed, "body")->tag(), "hull");
    EXPECT_EQ(label(child(changed, "body")), "hull");
    EXPECT_FALSE(child(changed, "front")->activeSelf());
    EXPECT_EQ(child(changed, "front")->localPosition(), (engine::Vec3{3, 1, 0}));
    // The override names only "body" and "front", so "back" and the root's own label must keep the
    // values from the prefab.
    EXPECT_TRUE(child(changed, "back")->activeSelf());
    EXPECT_EQ(label(changed), "cart");
}

TEST_F(Prefabs, VariantsStackAndOverridesReachIntoNestedInstances) {
    auto roots = load(R"([
        {"prefab": "bigcart", "name": "mine", "override": {"back": {"fields": {"Probe": {"label": "spare"}}}}},
        {"prefab": "train", "override": {"car1/front": {"fields": {"Probe": {"label": "lead"}}},
                                          "car2/body": {"active": false}}}])");
    auto* mine = roots[0];
    EXPECT_EQ(mine->name(), "mine");
    EXPECT_EQ(label(mine), "big");
    EXPECT_EQ(label(child(mine, "body")), "bigbody");
    // The variant puts the front wheel at x = 2, where a plain cart has it at x = 1.
    EXPECT_EQ(child(mine, "front")->localPosition(), (engine::Vec3{2, 0, 0}));
    EXPECT_EQ(label(child(mine, "back")), "spare");
    auto* train = roots[1];
    EXPECT_EQ(label(child(train, "car1")), "big");
    EXPECT_EQ(label(child(train, "car1/front")), "lead");
    // Overriding one field must leave the rest of the object alone: the label became "lead", but
    // the variant's position stays.
    EXPECT_EQ(child(train, "car1/front")->localPosition(), (engine::Vec3{2, 0, 0}));
    EXPECT_EQ(label(child(train, "car1/body")), "bigbody");
    // The path picks out one nested instance, so switching off the body of car2 must not touch
    // that of car1.
    EXPECT_FALSE(child(train, "car2/body")->activeSelf());
    EXPECT_TRUE(child(train, "car1/body")->activeSelf());
}

// Each case must throw a SceneError that holds both its own text and the source name. For a path
// that fails part way, the text names the missing step: "car1/front/axle" reports "axle".
TEST_F(Prefabs, FaultyOverridesNameTheFaultAndLeaveNothing) {
    struct Case {
        const char* objects;
        const char* mustSay;
    } cases[] = {
        {R"([{"prefab": "cart", "override": {"wing": {"active": false}}}])",
         "no child object \"wing\""},
        {R"([{"prefab": "train", "override": {"car1/front/axle": {"active": false}}}])",
         "no child object \"axle\""},
        {R"([{"prefab": "cart", "override": {"body": {"name": "x"}}}])", "may not rename"},
        {R"([{"prefab": "cart", "override": {"body": {"fields": {"Body": {"mass": 1}}}}}])",
         "\"Body\""},
        {R"([{"prefab": "cart", "override": {"body": {"fields": {"Probe": {"colour": 1}}}}}])",
         "no field \"colour\""},
        {R"([{"prefab": "loop"}])", "nested too deeply"},
        {R"([{"prefab": "cart", "override": [1]}])", "\"override\" must map"},
        {R"([{"name": "plain", "override": {"body": {"active": false}}}])", "names no \"prefab\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects);
        // Counted anew for each case, so objects left by one fault are not blamed on the next.
        size_t before = game_->scene().objects().size();
        try {
            load(c.objects);
            ADD_FAILURE() << "loaded";
        } catch (const engine::SceneError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mustSay), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("inline.json"), std::string::npos) << e.what();
        }
        // Objects marked for destruction stay in the list until they are flushed, so the count is
        // compared only afterwards.
        game_->scene().flushDestroyed();
        EXPECT_EQ(game_->scene().objects().size(), before);
    }
}

}  // namespace
