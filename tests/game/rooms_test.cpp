// Online rooms and race messages, through a room of the tests in the same
// process: slots and names on connection, failed connections, what the game
// sends, and which received messages it acts on.

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/boot.h"
#include "common/names.h"
#include "engine/core/drawables.h"
#include "engine/services/local_services.h"
#include "menus/level_select.h"
#include "online/online_race.h"
#include "race_fixture.h"
#include "room_fixture.h"

using testing_support::RaceTest;
using testing_support::RoomRecord;
using testing_support::TestRooms;

namespace {

// k runs from 0 to 3 and is one less than the slot: member(1) is id-Bob, called Bob, who holds
// slot 2 when the room lists the members in this order.
engine::Participant member(int k) {
    static const char* names[] = {"Ann", "Bob", "Cid", "Dee"};
    return {std::string("id-") + names[k], names[k]};
}

class RoomTest : public RaceTest {
  protected:
    // A running game with the test room as its platform, in the level select.
    void SetUp() override {
        launch(1);
        auto rooms = std::make_unique<TestRooms>(game(), record_);
        rooms_ = rooms.get();
        game().setServices(std::move(rooms));
        online()->single = false;
        game().scenes().load(names::kLevelsScene);
        ASSERT_TRUE(app::runUntilScene(game(), names::kLevelsScene));
    }
    OnlineRace* online() { return OnlineRace::instance; }
    // Asks for a quick game on `level` and connects a room of n members, the
    // local one at position self; runs until the level is loaded.
    void join(int n, int self, int level = 2) {
        rooms_->members.clear();
        for (int k = 0; k < n; ++k) rooms_->members.push_back(member(k));
        rooms_->self = member(self);
        online()->createQuickGame(level);
        rooms_->progress(20);
        rooms_->connect(true);
        ASSERT_TRUE(app::runUntilScene(game(), "level" + std::to_string(level)));
        frames(1);  // the level starts
    }
    int count(const std::string& text) const {
        return static_cast<int>(std::count(record_->sent.begin(), record_->sent.end(), text));
    }
    std::shared_ptr<RoomRecord> record_ = std::make_shared<RoomRecord>();
    TestRooms* rooms_ = nullptr;
};

TEST_F(RoomTest, ConnectionGivesEveryDeviceTheSameSlotsAndNames) {
    struct Case {
        int n, self;
        const char* p3;
        const char* p4;
        bool go3, go4;
        bool ready[4];  // from the connection on, before any message
    } cases[] = {
        {2, 0, "Computer 1", "Computer 2", true, true, {true, false, true, true}},
        {2, 1, "Computer 1", "Computer 2", true, true, {false, true, true, true}},
        {3, 2, "Cid", "Computer 2", false, true, {false, false, true, true}},
        {4, 1, "Cid", "Dee", false, false, {false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("room of " + std::to_string(c.n) + ", local at " + std::to_string(c.self));
        join(c.n, c.self, 5);
        OnlineRace* o = online();
        EXPECT_EQ(record_->variant, 5);
        EXPECT_EQ(record_->listener, o);
        EXPECT_GE(record_->waitingShown, 1);
        EXPECT_EQ(game().scenes().activeIndex(), 7);
        EXPECT_EQ(o->racerNames[0], "Ann");
        EXPECT_EQ(o->racerNames[1], "Bob");
        EXPECT_EQ(o->racerNames[2], c.p3);
        EXPECT_EQ(o->racerNames[3], c.p4);
        EXPECT_EQ(o->vacant[2], c.go3);
        EXPECT_EQ(o->vacant[3], c.go4);
        EXPECT_EQ(o->ownSlot, c.self + 1);
        engine::GameObject* markers[4] = {o->markers[0], o->markers[1], o->markers[2],
                                          o->markers[3]};
        EXPECT_EQ(o->ownMarker, markers[c.self]);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(o->ready(k + 1), c.ready[k]) << "slot " << k + 1;
        EXPECT_EQ(race()->ownName->text, member(c.self).name);
        // A room with someone missing keeps the gate shut until that one's "ready".
        EXPECT_FALSE(o->gateOpen);
        o->leaveOnlineRace();
        ASSERT_TRUE(app::runUntilScene(game(), names::kLevelsScene));
    }
}

TEST_F(RoomTest, RacersWhoGoByOneNameOrNoneAreToldApartBySlot) {
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> shown;  // p1 .. p(n)
    } cases[] = {
        {{"root", "root"}, {"root", "root (2)"}},
        {{"Ann", "Ann", "Ann"}, {"Ann", "Ann (2)", "Ann (3)"}},
        {{"", "Bob", ""}, {"Player1", "Bob", "Player3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names[0] + "/" + c.names[1]);
        rooms_->members.clear();
        for (size_t k = 0; k < c.names.size(); ++k)
            rooms_->members.push_back({"id" + std::to_string(k), c.names[k]});
        rooms_->self = rooms_->members[0];
        online()->createQuickGame(2);
        rooms_->connect(true);
        ASSERT_TRUE(app::runUntilScene(game(), "level2"));
        frames(1);
        OnlineRace* o = online();
        const std::string got[4] = {o->racerNames[0], o->racerNames[1], o->racerNames[2],
                                    o->racerNames[3]};
        for (size_t k = 0; k < c.shown.size(); ++k) EXPECT_EQ(got[k], c.shown[k]);
        // Both finishes find a place: the local one under its label, the other under its slot's
        // name.
        o->placeFinish(race()->ownName->text, 40);
        rooms_->deliver("id1", "finish:" + c.names[1] + ":41");
        frames(1);
        EXPECT_EQ(o->placeNames[0], c.shown[0]);
        EXPECT_EQ(o->placeNames[1], c.shown[1]);
        EXPECT_EQ(o->placeTimes[1], 41);
        o->leaveOnlineRace();
        ASSERT_TRUE(app::runUntilScene(game(), names::kLevelsScene));
    }
}

TEST_F(RoomTest, ABrokenConnectionLeavesTheRoomAndGoesBackToTheLevelSelect) {
    struct Case {
        const char* what;
        bool success;
        int n;
        bool selfInList;
    } cases[] = {
        {"the platform reports failure", false, 2, true},
        {"a room of one", true, 1, true},
        {"a list without the local participant", true, 3, false},
        {"an empty list", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int leaves = record_->leaves;
        rooms_->members.clear();
        for (int k = 0; k < c.n; ++k) rooms_->members.push_back(member(k));
        rooms_->self = c.selfInList ? member(0) : engine::Participant{"id-Zed", "Zed"};
        online()->createQuickGame(3);
        rooms_->connect(c.success);
        frames(3);
        EXPECT_EQ(record_->leaves, leaves + 1);
        EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
        EXPECT_TRUE(online()->quickGame);  // only saving the level end clears it
    }
}

TEST_F(RoomTest, ARefusedRequestShowsThePlatformsReasonAndStaysInTheLevelSelect) {
    rooms_->refusal = "no game server is configured";
    online()->createQuickGame(4);
    frames(2);
    EXPECT_EQ(record_->waitingShown, 1);
    EXPECT_EQ(game().scenes().activeName(), names::kLevelsScene);
}

TEST_F(RoomTest, ReceivedMessagesActOnlyForTheSendersOwnSlot) {
    // The local game is slot 1 of three; Bob holds slot 2, Cid slot 3.
    struct Case {
        const char* what;
        std::vector<std::string> texts;
        std::string sender = "id-Bob";
        bool reliable = false;
        std::optional<engine::Vec3> marker2{};  // where Bob's marker ends up; none: unmoved
        bool ready2 = false, ready3 = false;
        std::string first = "1st";
        float firstt = 0;
    } cases[] = {
        {"a position moves the sender's marker to where its scooter is",
         {"player2:10:2:0"},
         "id-Bob",
         false,
         engine::Vec3{10, 2, 0}},
        {"a position without Y", {"player2:10"}},
        {"a position read as reliable", {"player2:10:2:0"}, "id-Bob", true},
        {"empty pieces are dropped",
         {"::player2::10::2::"},
         "id-Bob",
         false,
         engine::Vec3{10, 2, 0}},
        {"exponents read",
         {"player2:1E+01:-2.5E-01:0"},
         "id-Bob",
         false,
         engine::Vec3{10, -0.25f, 0}},
        {"a decimal comma is no number", {"player2:10,5:2:0"}},
        {"a position off the world", {"player2:1E+07:2:0"}},
        {"not a number", {"player2:nan:2:0", "player2:inf:2:0", "player2:0x10:2:0"}},
        {"a position for another slot", {"player3:10:2:0"}},
        {"a position for the receiver's own slot", {"player1:10:2:0"}},
        {"a stranger's position", {"player2:10:2:0"}, "id-Zed"},
        {"ready of the sender's slot", {"ready:2"}, "id-Bob", false, std::nullopt, true},
        {"ready of another slot", {"ready:3", "ready:1"}},
        {"ready outside 1..4 or 16 bits",
         {"ready:0", "ready:5", "ready:-1", "ready:65538", "ready:x", "ready:"}},
        {"ready in 16 bits with a sign", {"ready:+3"}, "id-Cid", false, std::nullopt, false, true},
        {"a finish",
         {"finish:Bob:45.67"},
         "id-Bob",
         false,
         std::nullopt,
         false,
         false,
         "Bob",
         45.67f},
        {"a finish counts once per sender",
         {"finish:Bob:45.67", "finish:Bobby:40"},
         "id-Bob",
         false,
         std::nullopt,
         false,
         false,
         "Bob",
         45.67f},
        {"an empty finish name", {"finish::45.67"}},
        {"a name with \":\" leaves no time", {"finish:Bo:b:45.67"}},
        {"a stranger's finish", {"finish:Zed:1"}, "id-Zed"},
        {"a finish under another racer's name is placed under the sender's",
         {"finish:Cid:1.5"},
         "id-Bob",
         false,
         std::nullopt,
         false,
         false,
         "Bob",
         1.5f},
        {"a reliable finish", {"finish:Bob:45.67"}, "id-Bob", true},
        {"nothing at all", {"", ":::", "player2", "hello:1:2"}},
    };
    join(3, 0);
    OnlineRace* o = online();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the state of a fresh connection.
        o->resetRace();
        rooms_->connect(true);
        frames(1);
        o->markers[1]->setPosition({-50, -50, 0});
        for (const auto& t : c.texts) rooms_->deliver(c.sender, t, c.reliable);
        frames(1);
        const engine::Vec3 at = o->markers[1]->position();
        const engine::Vec3 want = c.marker2.value_or(engine::Vec3{-50, -50, 0});
        EXPECT_NEAR(at.x, want.x, 1e-4);
        EXPECT_NEAR(at.y, want.y, 1e-4);
        EXPECT_EQ(o->ready(2), c.ready2);
        EXPECT_EQ(o->ready(3), c.ready3);
        EXPECT_TRUE(o->ready(1));
        EXPECT_EQ(o->placeNames[0], c.first);
        EXPECT_EQ(o->placeTimes[0], c.firstt);
    }
}

TEST_F(RoomTest, ReadyIsRepeatedUntilAfterTheStartAndTheGateOpensOnTheOthersReady) {
    join(2, 1);  // slot 2; slots 3 and 4 are the computer's
    OnlineRace* o = online();
    EXPECT_EQ(count("ready:2"), 1);  // the level start
    auto positions = [&] {
        return std::count_if(record_->sent.begin(), record_->sent.end(),
                             [](const std::string& m) { return m.rfind("player2:", 0) == 0; });
    };
    const auto before = positions();
    frames(61);  // about a second
    EXPECT_EQ(count("ready:2"), 3);
    EXPECT_FALSE(o->gateOpen);
    // A position message leaves with each physics step (50 a second), about the local marker's
    // own slot.
    EXPECT_NEAR(positions() - before, 51, 1);
    rooms_->deliver("id-Ann", "ready:1");
    frames(1);
    EXPECT_TRUE(o->gateOpen);
    frames(10 * 60);
    const int total = count("ready:2");
    EXPECT_GE(total, 3 + 5);  // three seconds more after the start, every half second
    EXPECT_LE(total, 3 + 7);
    frames(120);
    EXPECT_EQ(count("ready:2"), total);
}

TEST_F(RoomTest, AFinishGoesSeveralTimesEvenWithTheGameFrozen) {
    join(2, 0);
    OnlineRace* o = online();
    o->sendFinish("Ann", 41.5f);
    game().time().timeScale = 0;
    frames(10 * 60);
    EXPECT_EQ(count("finish:Ann:41.5"), OnlineRace::kFinishSends);
    // A copy that arrives again from the other game changes nothing.
    rooms_->deliver("id-Bob", "finish:Bob:43.25");
    rooms_->deliver("id-Bob", "finish:Bob:43.25");
    frames(1);
    // Places go by time, not by which finish became known first.
    o->placeFinish("Ann", 41.5f);
    EXPECT_EQ(o->placeNames[0], "Ann");
    EXPECT_EQ(o->placeNames[1], "Bob");
    EXPECT_EQ(o->placeNames[2], "3rd");
}

// A remote scooter is drawn at the angle its game sends (the z of its rotation), and between
// the positions heard, a moment behind, rather than jumping to each.
TEST_F(RoomTest, RemoteScootersAreDrawnTiltedAndBetweenThePositionsHeard) {
    join(2, 0);
    OnlineRace* o = online();
    rooms_->deliver("id-Bob", "player2:10:2:0.5");  // sin(30 degrees)
    frames(1);
    EXPECT_NEAR(o->markers[1]->position().x, 10, 1e-4);
    EXPECT_NEAR(o->markers[1]->angle(), 60, 1e-3);
    EXPECT_NEAR(race()->rivals[0]->angle(), 60, 1e-3);
    // A second position: the marker moves towards it over the delay, not at once.
    rooms_->deliver("id-Bob", "player2:20:2:0.5");
    frames(1);
    EXPECT_LT(o->markers[1]->position().x, 20);
    frames(static_cast<int>(OnlineRace::kInterpolationDelay * 60 * 1.5));
    EXPECT_NEAR(o->markers[1]->position().x, 20, 1e-4);
}

// A scooter's game sends a position for each physics step (50 a second, against 60 frames), and
// the network bunches them: drawn by the sender's clock, the remote scooter still moves in every
// drawn frame, and as evenly as it rode.
TEST_F(RoomTest, ARemoteScooterHeardInBunchesMovesInEveryDrawnFrame) {
    join(2, 0);
    OnlineRace* o = online();
    rooms_->deliver("id-Bob", "ready:2");
    untilGo();
    press("accelerator");
    // What this game sends of its own ride, frame by frame, becomes Bob's.
    std::vector<std::vector<std::string>> sentIn;
    for (int f = 0; f < 300; ++f) {
        const size_t before = record_->sent.size();
        frames(1);
        sentIn.emplace_back();
        for (size_t i = before; i < record_->sent.size(); ++i)
            if (record_->sent[i].rfind("player1:", 0) == 0)
                sentIn.back().push_back("player2:" + record_->sent[i].substr(8));
    }
    // Each frame's messages arrive one to four frames later, in order: often two or three in
    // one frame, then none.
    const int lags[] = {1, 3, 2, 4, 1, 1, 3, 2};
    std::vector<std::vector<std::string>> arriving(sentIn.size() + 8);
    size_t last = 0;
    for (size_t f = 0; f < sentIn.size(); ++f) {
        last = std::max(last, f + static_cast<size_t>(lags[f % 8]));
        for (const auto& m : sentIn[f]) arriving[last].push_back(m);
    }
    int still = 0, moving = 0;
    float steadiest = 1;  // the least ratio of two frames' steps, the smaller over the larger
    float lastStep = 0;
    engine::Vec3 was = o->markers[1]->position();
    for (size_t f = 0; f < arriving.size(); ++f) {
        for (const auto& m : arriving[f]) rooms_->deliver("id-Bob", m);
        frames(1);
        const engine::Vec3 at = o->markers[1]->position();
        // Past the first positions' delay and before the last ones drawn.
        if (f > 12 && f + 12 < sentIn.size()) {
            ++moving;
            still += at.x == was.x && at.y == was.y;
            EXPECT_GE(at.x, was.x) << f;  // and never back
            const float step = at.x - was.x;
            if (lastStep > 0 && step > 0)
                steadiest =
                    std::min(steadiest, std::min(step, lastStep) / std::max(step, lastStep));
            lastStep = step;
        }
        was = at;
    }
    EXPECT_GT(moving, 250);
    EXPECT_EQ(still, 0);
    // At an even pace too, as the scooter rode (timed by arrival, bunched positions make
    // one frame's step a fifth of the next one's).
    EXPECT_GT(steadiest, 0.6f);
}

// With a server that keeps the race's clock, the local finish is provisional until the server
// has answered it (taken, or refused as did-not-finish), whoever else has finished.
TEST_F(RoomTest, TheLocalFinishIsFinalOnlyOnceTheServerAnsweredIt) {
    for (bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "refused");
        rooms_->raceClock = true;
        join(2, 0);
        OnlineRace* o = online();
        o->racerfinished("id-Bob", 43.25);
        o->placeFinish("Ann", 41.5f);
        o->sendFinish("Ann", 41.5f);
        EXPECT_FALSE(o->resultsFinal());
        if (taken)
            o->racerfinished("id-Ann", 41.5);
        else
            o->finishrefused("a finish sooner than the race allows");
        EXPECT_TRUE(o->resultsFinal());
        EXPECT_EQ(o->placeTimeText(taken ? 1 : 2), taken ? "41.50" : "DNF");
        o->leaveOnlineRace();
        ASSERT_TRUE(app::runUntilScene(game(), names::kLevelsScene));
    }
}

TEST_F(RoomTest, ARacerWhoLeavesOpensTheGateOrStaysWhereLastSeen) {
    join(3, 0);
    OnlineRace* o = online();
    // Before the gate: Cid's going counts as ready.
    rooms_->deliver("id-Bob", "ready:2");
    rooms_->leave(member(2));
    frames(2);
    EXPECT_TRUE(o->gateOpen);
    EXPECT_TRUE(o->hasLeft(3));
    // Mid-race: Bob keeps his marker where it was, and his label says he left.
    rooms_->deliver("id-Bob", "player2:20:1:0");
    frames(1);
    rooms_->leave(member(1));
    frames(2);
    EXPECT_NEAR(o->markers[1]->position().x, 20, 1e-4);
    EXPECT_NEAR(race()->rivals[0]->position().x, 20, 1e-4);
    EXPECT_EQ(race()->rivalNames[0]->text, "Bob (left)");
    EXPECT_EQ(race()->rivalNames[1]->text, "Cid (left)");
    EXPECT_FALSE(o->hasLeft(1));
    // The names over the scooters say the same; the computer racer's says what it is.
    auto tag = [&](size_t k) { return race()->rivals[k]->get<engine::Label>()->text; };
    EXPECT_EQ(tag(0), "Bob (left)");
    EXPECT_EQ(tag(1), "Cid (left)");
    EXPECT_EQ(tag(2), "Computer 2");
}

TEST_F(RoomTest, TakingTheWaitingRoomsOfferRacesTheComputerRacersAlone) {
    online()->createQuickGame(3);
    online()->racecomputers();
    ASSERT_TRUE(app::runUntilScene(game(), "level3"));
    frames(1);
    OnlineRace* o = online();
    EXPECT_TRUE(o->single && o->computers);
    EXPECT_FALSE(o->quickGame);
    // The second place is nobody's; the third and fourth are the computer racers', named so.
    EXPECT_FALSE(race()->rivals[0]->activeInHierarchy());
    for (size_t k : {1u, 2u}) {
        ASSERT_TRUE(race()->rivals[k]->activeInHierarchy());
        EXPECT_EQ(race()->rivals[k]->get<engine::Label>()->text, OnlineRace::computerName(2 + k));
    }
    const engine::Vec3 from = race()->rivals[1]->position();
    frames(60 * 5);  // the gate opens at once, they set off 4 s later
    EXPECT_GT(race()->rivals[1]->position().x, from.x + 4);
    EXPECT_TRUE(record_->sent.empty()) << "a race against the computer sends nothing";
}

TEST_F(RoomTest, NamesOverScootersSideBySideStandALineApart) {
    join(4, 0);
    rooms_->deliver("id-Bob", "player2:20:1:0");
    rooms_->deliver("id-Cid", "player3:20.5:1:0");
    rooms_->deliver("id-Dee", "player4:60:1:0");
    frames(12);  // past the remote scooters' interpolation delay
    auto tag = [&](size_t k) { return race()->rivals[k]->get<engine::Label>(); };
    EXPECT_EQ(tag(0)->text, "Bob");
    EXPECT_NEAR(tag(1)->above - tag(0)->above, RaceController::kLabelLine, 1e-3);
    EXPECT_EQ(tag(2)->above, RaceController::kLabelAbove);  // far ahead: nobody to avoid
}

TEST_F(RoomTest, LeavingTheRaceGoesBackToTheLevelSelectAndAGoneListenerIsForgotten) {
    join(2, 0);
    online()->leaveOnlineRace();
    EXPECT_FALSE(online()->quickGame);
    ASSERT_TRUE(app::runUntilScene(game(), names::kLevelsScene));
    OnlineRace* listener = online();
    game_.reset();
    EXPECT_NE(std::find(record_->cleared.begin(), record_->cleared.end(), listener),
              record_->cleared.end());
}

}  // namespace

namespace {

// The game as shipped (the local platform, which holds no rooms), launched
// online from the command line's options.
TEST(OnlineLaunch, WithoutAGameServerThePlayerReadsWhyAndIsBackInTheLevelSelect) {
    testing_support::TempDir data;
    app::LaunchOptions o;
    o.data = data.path();
    o.logToStderr = false;
    o.level = 6;
    o.online = true;
    auto game = app::startGame(o);
    auto* local = dynamic_cast<engine::services::LocalServices*>(&game->services());
    ASSERT_NE(local, nullptr);
    for (int i = 0; i < 30; ++i) game->frame();
    EXPECT_EQ(game->scenes().activeName(), names::kLevelsScene);
    ASSERT_NE(local->waitingRoom(), nullptr);
    EXPECT_EQ(local->waitingRoom()->failure(), engine::services::LocalServices::kNoRooms);
    EXPECT_TRUE(game->suspended());
    game->input().controlDown("Enter");
    game->frame();
    game->input().controlUp("Enter");
    for (int i = 0; i < 5; ++i) game->frame();
    EXPECT_EQ(local->waitingRoom(), nullptr);
    EXPECT_FALSE(game->suspended());
    EXPECT_EQ(game->scenes().activeName(), names::kLevelsScene);
    // The level select's ONLINE button asks again and says the same; ALONE still rides.
    auto click = [&](const char* name) {
        game->input().clickButton(game->scene().findAny(name)->get<engine::Button>());
    };
    click("level6b");
    game->frame();
    click("multib");
    game->frame();
    click("launchb");
    for (int i = 0; i < 3; ++i) game->frame();
    ASSERT_NE(local->waitingRoom(), nullptr);
    EXPECT_EQ(game->scene().findAny("searching")->get<engine::Text>()->text,
              LevelSelect::kUnavailable);
    game->input().controlDown("pad:B");
    game->frame();
    game->input().controlUp("pad:B");
    click("singleb");
    game->frame();
    click("launchb");
    EXPECT_TRUE(app::runUntilScene(*game, "level6", 20));
}

}  // namespace
