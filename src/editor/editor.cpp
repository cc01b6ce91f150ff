/*
 * Runs the level editor as an overlay on the game: it turns keys, pointer and wheel into changes
 * of one level, draws that level with its panels, and hands a copy to the game for test rides.
 * Commands go through edit(), which changes the level, rebuilds the traced road and the list of
 * handles from it, and records the step for undo. A drag instead changes the level directly and is
 * recorded once, on release. The mode decides who gets the input: closed takes nothing, editing
 * takes everything, and a ride leaves all but the way back to the game. Items are named by kind
 * and index, so the handles must be rebuilt after a change before anything looks one up.
 */
#include "editor/editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/core/game.h"
#include "engine/core/log.h"
#include "engine/platform/renderer.h"
#include "save/savefile.h"

namespace editor {

namespace {

using engine::Color;
using engine::Rect;
using engine::Vec2;
using engine::gfx::Align;
using engine::gfx::VAlign;
using K = ItemRef::Kind;

constexpr float kBarHeight = 44;     // the tool bar along the top, pixels
constexpr float kListWidth = 270;    // the list down the left side
constexpr float kStatusHeight = 30;  // the status line along the bottom
constexpr float kLineHeight = 20;    // one line of the list
constexpr float kBarFont = 13;       // the tool bar's labels, pixels
constexpr float kHandleRadius = 6;   // a handle's dot, pixels
constexpr float kGrabRadius = 11;    // how near the pointer must come to take one
constexpr float kNudge = 0.5f;       // metres an arrow moves an item
constexpr float kWheelZoom = 1.2f;   // the view's zoom per wheel step
constexpr int kNewRunCoins = 5;      // coins in a run the tool lays down
// A title's bytes: it is the name the level is published under, which a game server takes up to
// 32 bytes of.
constexpr std::size_t kMaxTitle = 32;

const Color kPanel{0.1f, 0.11f, 0.14f, 1};
const Color kPanelLine{0.25f, 0.27f, 0.33f, 1};
const Color kText{0.92f, 0.93f, 0.96f, 1};
const Color kDim{0.6f, 0.63f, 0.7f, 1};
const Color kGold{1.0f, 0.8f, 0.2f, 1};
const Color kSelect{1.0f, 0.85f, 0.15f, 1};
const Color kBad{0.95f, 0.3f, 0.25f, 1};

// The sky and the ground of a theme as the editor paints them: enough to tell
// one theme from another at a glance (the ride shows the theme's real looks).
struct Paint {
    Color sky, ground, road;
};
Paint paintOf(const std::string& theme) {
    const bool night = theme == "nightcity" || theme == "midnight" || theme == "dusk";
    const bool dry = theme == "desert" || theme == "canyon" || theme == "cliffs";
    const bool white = theme == "snow";
    const bool grey = theme == "harbour" || theme == "industrial" || theme == "rain" ||
                      theme == "town" || theme == "suburb";
    // A theme in none of the groups keeps these colours. No theme is in two groups, so the order
    // of the tests below makes no difference, and the road is the same for all of them.
    Paint p{{0.55f, 0.75f, 0.95f, 1}, {0.36f, 0.55f, 0.25f, 1}, {0.22f, 0.22f, 0.25f, 1}};
    if (night) p.sky = {0.08f, 0.1f, 0.2f, 1};
    if (dry) p.ground = {0.72f, 0.52f, 0.3f, 1};
    if (white) p.ground = {0.86f, 0.9f, 0.95f, 1};
    if (grey) p.ground = {0.4f, 0.42f, 0.45f, 1};
    return p;
}

bool isCtrl(const std::string& n) {
    return n == "LeftCtrl" || n == "RightCtrl";
}
bool isShift(const std::string& n) {
    return n == "LeftShift" || n == "RightShift";
}

// A dot: a fan of `sides` triangles, appended to one batch for the whole frame.
void dot(std::vector<engine::gfx::Vertex>& v, Vec2 c, float r, Color color, int sides = 10) {
    constexpr float kTurn = 6.2831853f;
    // Each step adds the centre and two neighbouring rim points. The last step's k + 1 is a full
    // turn, which closes the circle; ten sides make 30 vertices.
    for (int k = 0; k < sides; ++k) {
        const float a0 = kTurn * static_cast<float>(k) / static_cast<float>(sides);
        const float a1 = kTurn * static_cast<float>(k + 1) / static_cast<float>(sides);
        v.push_back({c, color});
        v.push_back({{c.x + r * std::cos(a0), c.y + r * std::sin(a0)}, color});
        v.push_back({{c.x + r * std::cos(a1), c.y + r * std::sin(a1)}, color});
    }
}

// A ring from radius r0 out to r1: a handle's rim, which its face fills inside, so no pixel of
// it is painted twice.
void ring(std::vector<engine::gfx::Vertex>& v, Vec2 c, float r0, float r1, Color color,
          int sides = 8) {
    constexpr float kTurn = 6.2831853f;
    // Each side is a four-cornered strip cut into two triangles, so eight sides make 48 vertices.
    for (int k = 0; k < sides; ++k) {
        const float a0 = kTurn * static_cast<float>(k) / static_cast<float>(sides);
        const float a1 = kTurn * static_cast<float>(k + 1) / static_cast<float>(sides);
        const Vec2 i0{c.x + r0 * std::cos(a0), c.y + r0 * std::sin(a0)};
        const Vec2 i1{c.x + r0 * std::cos(a1), c.y + r0 * std::sin(a1)};
        const Vec2 o0{c.x + r1 * std::cos(a0), c.y + r1 * std::sin(a0)};
        const Vec2 o1{c.x + r1 * std::cos(a1), c.y + r1 * std::sin(a1)};
        v.insert(v.end(),
                 {{i0, color}, {o0, color}, {o1, color}, {i0, color}, {o1, color}, {i1, color}});
    }
}

// The two triangles share the diagonal from the top left corner a to the bottom right corner e.
void box(std::vector<engine::gfx::Vertex>& v, Rect r, Color c) {
    const Vec2 a{r.x, r.y}, b{r.x + r.w, r.y}, d{r.x, r.y + r.h}, e{r.x + r.w, r.y + r.h};
    v.insert(v.end(), {{a, c}, {b, c}, {e, c}, {a, c}, {e, c}, {d, c}});
}

// Used for both an actor's block and its handle, so the two match. Kinds without a case of their
// own share the default.
Color actorColor(levels::Actor::Kind k) {
    using AK = levels::Actor::Kind;
    switch (k) {
        case AK::Police:
            return {0.2f, 0.35f, 0.95f, 1};
        case AK::Checkpoint:
            return {0.2f, 0.8f, 0.4f, 1};
        case AK::Traffic:
            return {0.9f, 0.45f, 0.15f, 1};
        case AK::Light:
            return {0.95f, 0.2f, 0.2f, 1};
        default:
            return {0.6f, 0.5f, 0.7f, 1};
    }
}

}  // namespace

// Sets up the areas and buttons only; the editor joins the game's overlays in open().
Editor::Editor(engine::Game& game, EditorHooks hooks) : game_(game), hooks_(std::move(hooks)) {
    layout();
}

// Takes the editor off the overlays so the game is not left with a pointer to a destroyed object.
// The hooks are not called from here.
Editor::~Editor() {
    game_.removeOverlay(this);
}

// Divides the screen among the bar, list, view and status line and builds the buttons afresh. On a
// 1280 by 720 screen the view starts at 270, 44 and is 1010 wide and 646 high.
void Editor::layout() {
    const float w = static_cast<float>(game_.screenWidth());
    const float h = static_cast<float>(game_.screenHeight());
    view_.setArea({kListWidth, kBarHeight, w - kListWidth, h - kBarHeight - kStatusHeight});
    listArea_ = {0, kBarHeight, kListWidth, h - kBarHeight - kStatusHeight};
    statusArea_ = {0, h - kStatusHeight, w, kStatusHeight};
    buttons_.clear();
    // Pressing the button of the tool in hand puts it down again, back to Select. The tool is
    // stored with the button so the bar can light it.
    auto tool = [this](const char* label, Tool t) {
        buttons_.push_back({label, {}, [this, t] { tool_ = tool_ == t ? Tool::Select : t; }, t});
    };
    // These buttons act once and carry no tool, so they are not lit as chosen.
    auto act = [this](const char* label, std::function<void()> fn) {
        buttons_.push_back({label, {}, std::move(fn), std::nullopt});
    };
    tool("MOVE", Tool::Select);
    tool("+POINT", Tool::Point);
    act("DELETE", [this] { removeSelected(); });
    act("SMOOTH", [this] { setPiece(levels::Piece::Smooth); });
    act("STRAIGHT", [this] { setPiece(levels::Piece::Line); });
    act("GAP", [this] { setPiece(levels::Piece::Gap); });
    tool("COIN", Tool::Coin);
    tool("RUN", Tool::Run);
    act("TALL", [this] { toggleTall(); });
    act("-", [this] { changeSetting(-1); });
    act("+", [this] { changeSetting(1); });
    act("SET", [this] { nextSetting(); });
    tool("CHECK", Tool::Checkpoint);
    tool("CAR", Tool::Traffic);
    tool("LIGHT", Tool::Light);
    tool("POLICE", Tool::Police);
    tool("START", Tool::Start);
    tool("FINISH", Tool::Finish);
    // Goes by way of the M key so that stepping the theme is written in one place. Like the key,
    // it does nothing while a title is being typed or Ctrl is held.
    act("THEME", [this] { controlDown("M"); });
    act("TITLE", [this] { startTitle(); });
    act("UNDO", [this] { undo(); });
    act("REDO", [this] { redo(); });
    act("SAVE", [this] { save(); });
    act("TEST", [this] { testRide(); });
    tool("TEST HERE", Tool::RideHere);
    // Until the first drawing measures the labels: even widths.
    const float bw = (w - 8) / static_cast<float>(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i].rect = {4 + bw * static_cast<float>(i), 6, bw - 3, kBarHeight - 12};
    // Measuring text needs a renderer, which is not at hand here; drawPanels sees this flag and
    // calls measureBar.
    barMeasured_ = false;
}

void Editor::measureBar(engine::gfx::Renderer& r) {
    // Each button as wide as its label, the spare width shared out among them; labels a size
    // smaller while they would not all fit across.
    const float w = static_cast<float>(game_.screenWidth());
    std::vector<float> widths;
    float total = 0;
    // Tries sizes from 13 down to 8, one pixel at a time, and stops at the first that fits. Size 8
    // is taken even when the row is still too wide, which ends the loop.
    for (barFont_ = kBarFont;; barFont_ -= 1) {
        widths.clear();
        total = 0;
        for (const auto& b : buttons_) {
            // Eight pixels of padding for the label, then three for the gap to the next button;
            // the placing loop below adds the same gap.
            widths.push_back(r.measureText(b.label, barFont_).x + 8);
            total += widths.back() + 3;
        }
        if (total <= w - 8 || barFont_ <= 8) break;
    }
    // On a 1280 pixel screen, 25 buttons that need 1022 pixels leave 250 over, so each grows by
    // 10. The floor of zero keeps a row that is too long from shrinking its buttons below their
    // labels.
    const float spare = std::max(0.0f, (w - 8 - total) / static_cast<float>(buttons_.size()));
    float x = 4;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].rect = {x, 6, widths[i] + spare, kBarHeight - 12};
        x += widths[i] + spare + 3;
    }
    barMeasured_ = true;
}

// Loads into a local level first, so a file that cannot be read leaves the editor's present state
// untouched. A path with no file starts a new level, and nothing is written there until save().
bool Editor::open(const std::filesystem::path& path, std::string* error) {
    levels::Level l;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        try {
            l = levels::load(path.string());
        } catch (const std::exception& e) {
            if (error) *error = e.what();
            return false;
        }
    } else {
        l = newLevel();
    }
    file_ = path;
    // A fresh stack, so undo cannot step back into the level edited before.
    stack_ = CommandStack<levels::Level>();
    problems_.clear();
    selected_.reset();
    setting_ = 0;
    typing_.reset();
    tool_ = Tool::Select;
    leaveAsked_ = false;
    // Must come before the view is placed: it traces the road whose height at the start is read
    // below.
    setLevel(l);
    // The start in view, the road ahead of it.
    view_.setScale(12);
    const float sx = static_cast<float>(level_.startX);
    // Puts the start 15% of the width in from the left. At 12 pixels a metre, a view 1010 pixels
    // wide has its centre about 29.5 m past the start, and 6 m above the road.
    view_.setCenter({sx + view_.area().w * 0.35f / view_.scale(), path_.heightAt(sx) + 6});
    say(std::filesystem::exists(path, ec) ? "EDITING " + path.filename().string()
                                          : "NEW LEVEL " + path.filename().string());
    mode_ = Mode::Edit;
    game_.addOverlay(this);
    game_.log().line("Level editor: " + path.string());
    return true;
}

// A second call does nothing. A running ride is ended first, and the closed hook runs last, when
// the editor is already off the overlays. Unsaved changes are not asked about here; the Escape key
// does that before calling.
void Editor::close() {
    if (mode_ == Mode::Closed) return;
    if (mode_ == Mode::Ride && hooks_.endRide) hooks_.endRide();
    mode_ = Mode::Closed;
    game_.removeOverlay(this);
    if (hooks_.closed) hooks_.closed();
}

// Replaces the whole level without recording a step, for opening, undo and redo. The selection
// survives if the new level still has an item of that kind and index.
void Editor::setLevel(const levels::Level& l) {
    level_ = l;
    refresh();
}

// Rebuilds what is derived from the level. The road comes first because the handles are placed
// from it; a selection that no longer names a handle is dropped.
void Editor::refresh() {
    path_ = tracePath(level_);
    items_ = itemsOf(level_, path_);
    if (selected_) {
        const bool there = std::any_of(items_.begin(), items_.end(),
                                       [&](const Item& i) { return i.ref == *selected_; });
        if (!there) selected_.reset();
    }
}

// The common way for a command to change the level. The change works on level_ in place, then the
// derived data is rebuilt, and the old and new levels go to the undo stack under the name given.
// Callers may look up items by their new index as soon as this returns.
void Editor::edit(const std::string& what, const std::function<void(levels::Level&)>& change,
                  const std::string& mergeKey) {
    // Copied before the change runs, since afterwards the old state is gone.
    levels::Level before = level_;
    change(level_);
    refresh();
    problems_.clear();
    // The earlier Escape agreed to lose less than this, so leaving has to be asked about again.
    leaveAsked_ = false;
    stack_.done(what, std::move(before), level_, mergeKey);
}

void Editor::select(std::optional<ItemRef> item) {
    // The setting is an index into the old item's list and means nothing for another item.
    // Choosing the same item again keeps it.
    if (item != selected_) setting_ = 0;
    selected_ = item;
    if (item) say(describe(level_, *item));
}

// Answers from the list the last refresh() built. A ref that is not in it gives the origin.
Vec2 Editor::itemAt(ItemRef ref) const {
    for (const Item& i : items_)
        if (i.ref == ref) return i.at;
    return {0, 0};
}

std::optional<ItemRef> Editor::handleAt(Vec2 px) const {
    std::optional<ItemRef> best;
    // Squared, so no root is needed. The limit is 121: a pointer 7 by 8 pixels off gives 113 and
    // takes the handle, while 8 by 8 gives 128 and misses.
    float bestD = kGrabRadius * kGrabRadius;
    // The last drawn lies on top: walked backwards, the first at a distance wins ties.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        const Vec2 s = view_.toScreen(it->at);
        const float d = (s.x - px.x) * (s.x - px.x) + (s.y - px.y) * (s.y - px.y);
        if (d < bestD) {
            bestD = d;
            best = it->ref;
        }
    }
    return best;
}

void Editor::undo() {
    // Read before undo() moves the stack on, after which it would name a different step.
    const std::string name = stack_.undoName();
    if (const levels::Level* l = stack_.undo()) {
        setLevel(*l);
        problems_.clear();
        say("UNDONE: " + name);
    } else {
        say("NOTHING TO UNDO");
    }
}

// The mirror of undo(): the name is again read first, and a null level means there is no step to
// take.
void Editor::redo() {
    const std::string name = stack_.redoName();
    if (const levels::Level* l = stack_.redo()) {
        setLevel(*l);
        problems_.clear();
        say("REDONE: " + name);
    } else {
        say("NOTHING TO REDO");
    }
}

bool Editor::save() {
    std::error_code ec;
    // The error code keeps a failure from throwing; whether the save worked is decided by the
    // write below.
    std::filesystem::create_directories(file_.parent_path(), ec);
    const std::string text = levels::write(level_);
    std::string why;
    // Points into text, which must therefore live until the write has returned.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!save::writeatomically(file_, {bytes, text.size()}, &why)) {
        say("NOT SAVED: " + upper(why));
        game_.log().line("Level editor: not saved: " + why);
        return false;
    }
    // Reached only after a successful write, so a failed save keeps the star beside the name and
    // the question on leaving.
    stack_.markSaved();
    leaveAsked_ = false;
    say("SAVED " + file_.filename().string());
    game_.log().line("Level editor: saved " + file_.string());
    return true;
}

const JumpReach& Editor::reach() {
    // Measured when a test ride first needs it, then kept for later checks. Without a hook the
    // default reach is used.
    if (!reach_) reach_ = hooks_.measureReach ? hooks_.measureReach() : JumpReach{};
    return *reach_;
}

// Checks the level and starts a ride on a copy, so riding from another place alters neither the
// level nor its undo steps. On any failure the mode stays Edit, and problems_ holds the reasons
// for the panel and the crosses.
bool Editor::testRide(std::optional<double> fromX) {
    if (mode_ != Mode::Edit) return false;
    levels::Level ride = level_;
    if (fromX) {
        ride.startX = *fromX;
        // A height set for the old start does not belong to the new x.
        ride.startY.reset();
    }
    // The road already traced matches the level as it is; a copy with a moved start is traced
    // anew.
    RoadPath path = fromX ? tracePath(ride) : path_;
    problems_ = rideProblems(ride, path, reach());
    if (!problems_.empty()) {
        // Selecting writes its own status message, so the count of problems has to be said after
        // it.
        if (problems_.front().item) select(problems_.front().item);
        say("THIS LEVEL CANNOT BE RIDDEN YET: " + std::to_string(problems_.size()) +
            (problems_.size() == 1 ? " PROBLEM" : " PROBLEMS"));
        return false;
    }
    // The text shown when there is no hook, or when the hook fails without giving a reason of its
    // own.
    std::string why = "the game cannot start a ride";
    if (!hooks_.startRide || !hooks_.startRide(ride, &why)) {
        problems_.push_back({"THE RIDE DID NOT START: " + upper(why), std::nullopt});
        say("THIS LEVEL CANNOT BE RIDDEN YET: 1 PROBLEM");
        return false;
    }
    mode_ = Mode::Ride;
    // Modifiers held as the ride began are forgotten, so coming back does not turn plain keys into
    // Ctrl commands.
    ctrl_ = shift_ = false;
    // During a ride pointerUp returns before it clears the drag, so one in progress would still be
    // there on the return.
    drag_ = {};
    say(fromX ? "TEST RIDE FROM X " + fixed1(*fromX) : "TEST RIDE FROM THE START");
    game_.log().line("Level editor: test ride" +
                     (fromX ? " from x " + fixed1(*fromX) : std::string(" from the start")));
    return true;
}

void Editor::endRide() {
    if (mode_ != Mode::Ride) return;
    // Changed before the hook runs, so a call back into this method from the hook finds no ride
    // left to end.
    mode_ = Mode::Edit;
    if (hooks_.endRide) hooks_.endRide();
    say("BACK FROM THE TEST RIDE");
}

// Keeps the editor on top while editing and notices when the ride's scene has gone. A pending
// scene change is waited for: just after the start the active scene can still be the one before
// the ride, and without that test the ride would end as it began.
void Editor::update(double) {
    // Over every other overlay (a banner that came after it): nothing draws on it
    // or takes its pointer.
    if (mode_ == Mode::Edit && !game_.overlays().empty() && game_.overlays().back() != this) {
        game_.removeOverlay(this);
        game_.addOverlay(this);
    }
    // A ride left by the game's own screens (the results' or the pause's way
    // out) comes back to the editor as Escape would.
    if (mode_ == Mode::Ride && !game_.scenes().hasPending() &&
        game_.scenes().activeName() != kRideScene)
        endRide();
}

// Puts down what the tool stands for at a world point, for the pointer and the keyboard alike. New
// items go to the end of their list and are then selected by that last index, which pointerDown
// relies on to let them follow the pointer. Tools for things that stand on the road use x alone.
void Editor::placeAt(Tool tool, Vec2 w) {
    using AK = levels::Actor::Kind;
    const double x = w.x;
    auto addActor = [&](const char* what, AK kind) {
        edit(what, [&](levels::Level& l) {
            levels::Actor a;
            a.kind = kind;
            a.x = x;
            l.actors.push_back(a);
        });
        // Worked out after edit() has run, when the new actor is the last in the list.
        select(ItemRef{K::Actor, static_cast<int>(level_.actors.size()) - 1});
    };
    switch (tool) {
        case Tool::Select:
            return;
        case Tool::Point: {
            // Stays negative when insertPoint finds a point there already, and the message below
            // is shown instead of a selection.
            int at = -1;
            edit("ADD POINT", [&](levels::Level& l) { at = insertPoint(l, w); });
            if (at < 0) {
                say("A ROAD POINT IS THERE ALREADY");
                return;
            }
            select(ItemRef{K::Point, at});
            return;
        }
        case Tool::Coin:
            // A single coin keeps its own height, whereas a run below is stored by its height
            // above the road.
            edit("ADD COIN", [&](levels::Level& l) {
                levels::CoinRun c;
                c.kind = levels::CoinRun::Kind::At;
                c.x = x;
                c.y = w.y;
                l.coins.push_back(c);
            });
            select(ItemRef{K::Coins, static_cast<int>(level_.coins.size()) - 1});
            return;
        case Tool::Run:
            edit("ADD COIN RUN", [&](levels::Level& l) {
                levels::CoinRun c;
                c.kind = levels::CoinRun::Kind::Run;
                c.x = x;
                c.count = kNewRunCoins;
                // Over a road at height 4, a click at 6 gives 2, and one below the surface at 3
                // gives -1, raised to 0.3. path_ is still the road from before this change, which
                // is right here because coins do not shape it.
                c.above = std::clamp(static_cast<double>(w.y - path_.heightAt(w.x)), 0.3, 30.0);
                l.coins.push_back(c);
            });
            select(ItemRef{K::Coins, static_cast<int>(level_.coins.size()) - 1});
            return;
        case Tool::Checkpoint:
            addActor("ADD CHECKPOINT", AK::Checkpoint);
            return;
        case Tool::Traffic:
            addActor("ADD TRAFFIC", AK::Traffic);
            return;
        case Tool::Light:
            addActor("ADD LIGHT", AK::Light);
            return;
        case Tool::Police: {
            // One police car a level: the tool moves it once there is one.
            auto it = std::find_if(level_.actors.begin(), level_.actors.end(),
                                   [](const levels::Actor& a) { return a.kind == AK::Police; });
            if (it == level_.actors.end()) {
                addActor("ADD POLICE", AK::Police);
                return;
            }
            // Kept as an index because both the change and the selection name the actor that way.
            const int i = static_cast<int>(it - level_.actors.begin());
            edit("MOVE POLICE",
                 [&](levels::Level& l) { l.actors[static_cast<std::size_t>(i)].x = x; });
            select(ItemRef{K::Actor, i});
            return;
        }
        case Tool::Finish:
            edit("MOVE FINISH", [&](levels::Level& l) { l.finish = x; });
            select(ItemRef{K::Finish, 0});
            return;
        case Tool::Start:
            // The click's height is not used, and a height set for the old place is dropped with
            // it.
            edit("MOVE START", [&](levels::Level& l) {
                l.startX = x;
                l.startY.reset();
            });
            select(ItemRef{K::Start, 0});
            return;
        case Tool::RideHere:
            // Places nothing in the level: the x goes to a ride on a copy.
            testRide(x);
            return;
    }
}

void Editor::setPiece(levels::Piece piece) {
    if (!selected_ || selected_->kind != K::Point) {
        say("CHOOSE A ROAD POINT FIRST: ITS PIECE IS THE ROAD TO THE NEXT POINT");
        return;
    }
    // A piece belongs to the point at its left end. With five points the last index is 4, which
    // has no road after it and is refused.
    const auto i = static_cast<std::size_t>(selected_->index);
    if (i + 1 >= level_.road.size()) {
        say("THE LAST POINT HAS NO PIECE AFTER IT");
        return;
    }
    const char* what = piece == levels::Piece::Gap    ? "MAKE GAP"
                       : piece == levels::Piece::Line ? "MAKE STRAIGHT"
                                                      : "MAKE SMOOTH";
    edit(what, [&](levels::Level& l) {
        l.road[i].piece = piece;
        // Only a gap may have a tall roof, as toggleTall also insists, so the mark goes when the
        // piece becomes something else.
        if (piece != levels::Piece::Gap) l.road[i].tall = false;
    });
    say(describe(level_, *selected_));
}

// Steps the current setting of the selected item down or up. nextSetting also calls it with 0, in
// cases where it returns before any step, just to have the reason shown.
void Editor::changeSetting(int by) {
    if (!selected_) {
        say("CHOOSE A COIN RUN OR AN ACTOR FIRST");
        return;
    }
    const ItemRef ref = *selected_;
    const auto names = settingsOf(level_, ref);
    if (names.empty()) {
        say("THE " + kindName(level_, ref) + " HAS NOTHING TO SET BUT WHERE IT IS");
        return;
    }
    // The list of settings can be shorter than when the index was chosen, after an undo for
    // instance. Taking one from the size is sound because an empty list has returned above.
    setting_ = std::min(setting_, names.size() - 1);
    // The merge key is built from the item's kind, its index and the setting, so steps on another
    // item or another setting carry a different key.
    edit(
        "SET " + kindName(level_, ref) + " " + names[setting_],
        [&](levels::Level& l) { stepSetting(l, ref, setting_, by); },
        "setting-" + std::to_string(static_cast<int>(ref.kind)) + "-" + std::to_string(ref.index) +
            "-" + std::to_string(setting_));
    say(settingLine(level_, ref, setting_) + "   (Q / E CHANGE IT, G THE NEXT SETTING)");
}

void Editor::nextSetting() {
    const auto names = selected_ ? settingsOf(level_, *selected_) : std::vector<std::string>{};
    if (names.empty()) {
        changeSetting(0);  // says why there is none
        return;
    }
    // Wraps round: with three settings, 2 is followed by 0.
    setting_ = (setting_ + 1) % names.size();
    say(settingLine(level_, *selected_, setting_) + "   (Q / E CHANGE IT, G THE NEXT SETTING)");
}

void Editor::toggleTall() {
    // With no road point selected the index becomes the road's size, which the test below refuses.
    // One message then serves for no selection, a wrong kind of item and a piece that is not a
    // gap.
    const auto i = selected_ && selected_->kind == K::Point
                       ? static_cast<std::size_t>(selected_->index)
                       : level_.road.size();
    if (i >= level_.road.size() || level_.road[i].piece != levels::Piece::Gap) {
        say("CHOOSE A GAP'S POINT FIRST: A TALL ROOF STANDS OVER THE GAP'S LANDING");
        return;
    }
    // Settled before the edit, because the step's name depends on it as well as the change.
    const bool tall = !level_.road[i].tall;
    edit(tall ? "TALL ROOF" : "NO TALL ROOF", [&](levels::Level& l) { l.road[i].tall = tall; });
    say(describe(level_, *selected_));
}

void Editor::startTitle() {
    // Holding a value is what marks typing as under way: typeTitle then takes the keys and
    // textInput adds the letters. The level keeps its old title until Enter.
    typing_ = level_.title;
    say("TITLE: " + *typing_ + "_   (ENTER KEEPS IT, ESCAPE LEAVES IT AS IT WAS)");
}

// While a title is typed the keys edit it; true when the control was taken.
bool Editor::typeTitle(const std::string& n) {
    // No value means nobody is typing; an empty string is a title whose letters have all been
    // deleted, and typing goes on.
    if (!typing_) return false;
    if (n == "Enter" || n == "KeypadEnter" || n == "pad:A") {
        std::string title = *typing_;
        while (!title.empty() && title.back() == ' ') title.pop_back();
        typing_.reset();
        // An unchanged title makes no undo step.
        if (title != level_.title) edit("TITLE", [&](levels::Level& l) { l.title = title; });
        say(title.empty() ? "NO TITLE: THE FILE'S NAME STANDS FOR IT" : "TITLE: " + title);
    } else if (n == "Escape" || n == "pad:B") {
        typing_.reset();
        say("TITLE LEFT AS IT WAS");
    } else if (n == "Backspace") {
        // A whole character: its UTF-8 continuation bytes go with it.
        while (!typing_->empty() && (static_cast<unsigned char>(typing_->back()) & 0xC0) == 0x80)
            typing_->pop_back();
        // Takes the lead byte, or a plain one-byte letter. For a two-byte letter such as é the
        // loop above has removed the second byte and this removes the first.
        if (!typing_->empty()) typing_->pop_back();
        say("TITLE: " + *typing_ + "_   (ENTER KEEPS IT, ESCAPE LEAVES IT AS IT WAS)");
    }
    // Other keys are taken too, so typing an N or a P does not add a point or a police car. Their
    // letters arrive through textInput.
    return true;
}

// Moves the selected item by an offset, which is added to its present place because moveItem
// expects a target. The road passed to it is the one from before the move.
void Editor::nudge(Vec2 metres) {
    if (!selected_) return;
    const ItemRef ref = *selected_;
    const Vec2 at = itemAt(ref);
    edit(
        "MOVE " + kindName(level_, ref),
        [&](levels::Level& l) {
            moveItem(l, path_, ref, {at.x + metres.x, at.y + metres.y});
        },
        "nudge-" + std::to_string(static_cast<int>(ref.kind)) + "-" + std::to_string(ref.index));
    // Looked up again after the edit, since moveItem decides where the item really ends up.
    view_.keepInView(itemAt(ref), 80);
    say(describe(level_, ref));
}

void Editor::removeSelected() {
    if (!selected_) {
        say("CHOOSE WHAT TO DELETE FIRST");
        return;
    }
    const ItemRef ref = *selected_;
    bool removed = false;
    // Taken while the item is still there; after the removal the same index could name its
    // neighbour.
    const std::string name = kindName(level_, ref);
    edit("DELETE " + name, [&](levels::Level& l) { removed = removeItem(l, ref); });
    if (!removed) {
        say(ref.kind == K::Point ? "THE ROAD KEEPS AT LEAST TWO POINTS"
                                 : "THE " + name + " CANNOT BE DELETED, ONLY MOVED");
        return;
    }
    // Must be cleared by hand. After deleting item 2 of 5 there is still an item 2, so refresh()
    // would keep the selection on the next one, and a second Delete would remove that too.
    selected_.reset();
    say("DELETED " + name);
}

// ---- input

bool Editor::controlDown(const std::string& n) {
    // The order of the tests below matters: modifiers are noted in both open modes, a ride then
    // gets the rest of its keys, a title being typed comes before any command, and Ctrl commands
    // come before plain keys. True tells the caller that the key was taken.
    if (mode_ == Mode::Closed) return false;
    if (isCtrl(n)) ctrl_ = true;
    if (isShift(n)) shift_ = true;
    if (mode_ == Mode::Ride) {
        // A test ride is the game's own until Escape, which brings the editor back.
        if (n == "Escape" || n == "pad:Back") {
            endRide();
            return true;
        }
        return false;
    }
    pointerLast_ = false;
    if (isCtrl(n) || isShift(n) || n == "LeftAlt" || n == "RightAlt") return true;
    if (typeTitle(n)) return true;
    // With Ctrl held nothing falls through to the plain keys, so an unknown combination does
    // nothing. Up and Down nudge vertically here because without Ctrl they walk the list; Shift
    // makes the 0.5 m step 5 m.
    if (ctrl_) {
        if (n == "Z" && shift_)
            redo();
        else if (n == "Z")
            undo();
        else if (n == "Y")
            redo();
        else if (n == "S")
            save();
        else if (n == "Up" || n == "Down")
            nudge({0, (n == "Up" ? kNudge : -kNudge) * (shift_ ? 10.0f : 1.0f)});
        return true;
    }
    // Any other plain key withdraws the question about unsaved changes, so the two Escapes must
    // follow one another.
    if (n != "Escape") leaveAsked_ = false;
    // The list: walks every handle along the road.
    auto walk = [&](int by) {
        if (items_.empty()) return;
        int at = -1;
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (selected_ && items_[i].ref == *selected_) at = static_cast<int>(i);
        const int n2 = static_cast<int>(items_.size());
        // With nothing selected, a step forward lands on the first handle and a step back on the
        // last.
        if (at < 0) at = by > 0 ? -1 : n2;  // from before the first or past the last
        // Clamping is what makes Home and End work. Among 12 handles, from 4, Home asks for -8 and
        // gets 0, while End asks for 16 and gets 11.
        const int next = std::clamp(at + by, 0, n2 - 1);
        select(items_[static_cast<std::size_t>(next)].ref);
        view_.keepInView(items_[static_cast<std::size_t>(next)].at, 80);
    };
    // Where the placing keys put things, as they have no pointer to go by: at the selected item,
    // or else in the middle of the view.
    const Vec2 focus = selected_ ? itemAt(*selected_) : view_.center();
    const float step = kNudge * (shift_ ? 10.0f : 1.0f);
    if (n == "Tab")
        walk(shift_ ? -1 : 1);
    else if (n == "Down" || n == "PageDown")
        walk(n == "PageDown" ? 10 : 1);
    else if (n == "Up" || n == "PageUp")
        walk(n == "PageUp" ? -10 : -1);
    else if (n == "Home")
        walk(-static_cast<int>(items_.size()));
    else if (n == "End")
        walk(static_cast<int>(items_.size()));
    else if (n == "Left" || n == "Right")
        nudge({n == "Left" ? -step : step, 0});
    else if (n == "Delete" || n == "Backspace")
        removeSelected();
    else if (n == "1")
        setPiece(levels::Piece::Smooth);
    else if (n == "2")
        setPiece(levels::Piece::Line);
    else if (n == "3")
        setPiece(levels::Piece::Gap);
    else if (n == "Q" || n == "E")
        changeSetting(n == "Q" ? -1 : 1);
    else if (n == "G")
        nextSetting();
    else if (n == "H")
        toggleTall();
    else if (n == "I")
        startTitle();
    else if (n == "N") {
        // Half way to the next point (or 10 m on past the last), on the road.
        Vec2 at{focus.x + 10, path_.heightAt(focus.x + 10)};
        // Half way keeps the new point clear of both neighbours, as insertPoint refuses a place
        // that is taken: between points at 20 and 30 it goes to 25. The height is read from the
        // present road, so the point starts out on it.
        if (selected_ && selected_->kind == K::Point) {
            const auto i = static_cast<std::size_t>(selected_->index);
            if (i + 1 < level_.road.size()) {
                const float x = static_cast<float>((level_.road[i].x + level_.road[i + 1].x) / 2);
                at = {x, path_.heightAt(x)};
            }
        }
        placeAt(Tool::Point, at);
    } else if (n == "C")
        placeAt(Tool::Coin, {focus.x, path_.heightAt(focus.x) + 1.2f});
    else if (n == "R")
        placeAt(Tool::Run, {focus.x, path_.heightAt(focus.x) + 0.85f});
    else if (n == "A") {
        // Built here and not in placeAt because no tool lays an arc. It is added and selected in
        // the same way as the other coins.
        edit("ADD COIN ARC", [&](levels::Level& l) {
            levels::CoinRun c;
            c.kind = levels::CoinRun::Kind::Arc;
            c.x = focus.x;
            c.count = kNewRunCoins;
            c.spacing = 2.5;
            l.coins.push_back(c);
        });
        select(ItemRef{K::Coins, static_cast<int>(level_.coins.size()) - 1});
    } else if (n == "K")
        placeAt(Tool::Checkpoint, focus);
    else if (n == "V")
        placeAt(Tool::Traffic, focus);
    else if (n == "L")
        placeAt(Tool::Light, focus);
    else if (n == "P")
        placeAt(Tool::Police, focus);
    else if (n == "F")
        placeAt(Tool::Finish, focus);
    else if (n == "B")
        placeAt(Tool::Start, focus);
    else if (n == "M") {
        const auto& themes = levels::kThemes;
        auto it = std::find(std::begin(themes), std::end(themes), level_.theme);
        // The last theme is followed by the first, and so is a theme the list does not contain.
        const std::string next(it == std::end(themes) || std::next(it) == std::end(themes)
                                   ? themes[0]
                                   : *std::next(it));
        edit(
            "THEME", [&](levels::Level& l) { l.theme = next; }, "theme");
        say("THEME: " + upper(next));
    } else if (n == "Equals" || n == "Minus")
        view_.zoomAbout({view_.area().x + view_.area().w / 2, view_.area().y + view_.area().h / 2},
                        n == "Equals" ? kWheelZoom : 1 / kWheelZoom);
    else if (n == "T") {
        if (shift_) {
            // From the cursor when the mouse was used last, else from the item in focus.
            const bool fromPointer = pointerLast_ && view_.contains(cursor_);
            testRide(fromPointer ? view_.toWorld(cursor_).x : focus.x);
        } else {
            testRide();
        }
    } else if (n == "Escape") {
        // Escape backs out one layer at a time: the tool in hand, then the panel of problems, then
        // the question about unsaved changes, and only then the editor itself.
        if (tool_ != Tool::Select) {
            tool_ = Tool::Select;
            say("MOVE: DRAG A HANDLE, OR THE GROUND TO LOOK AROUND");
        } else if (!problems_.empty()) {
            problems_.clear();
        } else if (stack_.dirty() && !leaveAsked_) {
            leaveAsked_ = true;
            say("UNSAVED CHANGES: ESCAPE AGAIN LEAVES WITHOUT SAVING, CTRL+S SAVES");
        } else {
            close();
        }
    }
    return true;
}

// Releases are noted during a ride too, so the flags stay right for the return, but the ride still
// receives them.
bool Editor::controlUp(const std::string& n) {
    if (mode_ == Mode::Closed) return false;
    if (isCtrl(n)) ctrl_ = false;
    if (isShift(n)) shift_ = false;
    return mode_ == Mode::Edit;
}

bool Editor::textInput(const std::string& utf8) {
    if (mode_ != Mode::Edit) return false;
    // Without a title being typed the text is swallowed, as the keys behind it have already done
    // their work as commands.
    if (!typing_) return true;
    // Visible text only: no control characters, and not past what a title may hold.
    for (unsigned char c : utf8)
        if (c < 0x20 || c == 0x7F) return true;
    // Counted in bytes. At 31 a two-byte letter is refused whole, so a character is not cut in
    // half.
    if (typing_->size() + utf8.size() > kMaxTitle) {
        say("TITLE: " + *typing_ + "_   (" + std::to_string(kMaxTitle) + " LETTERS AT MOST)");
        return true;
    }
    *typing_ += utf8;
    say("TITLE: " + *typing_ + "_   (ENTER KEEPS IT, ESCAPE LEAVES IT AS IT WAS)");
    return true;
}

bool Editor::wheel(Vec2 px, float steps) {
    if (mode_ != Mode::Edit) return false;
    // A power, so steps multiply: two in give 1.44 times, and two back undo them unless a zoom
    // limit was met. Over the panels the wheel is taken but does nothing.
    if (view_.contains(px)) view_.zoomAbout(px, std::pow(kWheelZoom, steps));
    return true;
}

// Finds what was pressed in the order buttons, list, view, and sets up the drag that pointerMove
// and pointerUp carry on. In the view a chosen tool places its item, otherwise a handle is taken,
// and bare ground pans.
bool Editor::pointerDown(int id, Vec2 px) {
    if (mode_ != Mode::Edit) return false;
    if (id != 0 && drag_.what != Drag::What::None) return true;  // one pointer at a time
    cursor_ = px;
    pointerLast_ = true;
    leaveAsked_ = false;
    drag_ = {};
    drag_.last = px;
    for (std::size_t b = 0; b < buttons_.size(); ++b)
        if (buttons_[b].rect.contains(px)) {
            drag_.what = Drag::What::Button;
            // Only remembered here; the button acts on release.
            drag_.button = static_cast<int>(b);
            return true;
        }
    if (listArea_.contains(px)) {
        // Must match the way drawPanels lays out its rows, six pixels down and 20 pixels each.
        // With the list scrolled to 10, a press 50 pixels below its top gives 44 / 20, row 2, so
        // item 12.
        const int row = listTop_ + static_cast<int>((px.y - listArea_.y - 6) / kLineHeight);
        if (row >= 0 && row < static_cast<int>(items_.size()))
            select(items_[static_cast<std::size_t>(row)].ref);
        return true;
    }
    if (!view_.contains(px)) return true;
    const Vec2 w = view_.toWorld(px);
    if (tool_ != Tool::Select) {
        drag_.before = level_;
        placeAt(tool_, w);
        // Starting the ride has already cleared the drag, and it must stay cleared.
        if (mode_ != Mode::Edit) return true;  // a test ride started
        // What was just placed follows the pointer until the release.
        if (selected_ && tool_ != Tool::RideHere) {
            drag_.what = Drag::What::Item;
            drag_.item = selected_;
            const Vec2 at = itemAt(*selected_);
            drag_.grab = {at.x - w.x, at.y - w.y};
            drag_.placed = true;
            // Taken after the placement, so pointerUp sees just what the drag moved, and a click
            // without movement adds nothing to the step.
            drag_.before = level_;
        }
        return true;
    }
    if (auto h = handleAt(px)) {
        select(h);
        drag_.what = Drag::What::Item;
        drag_.item = h;
        const Vec2 at = itemAt(*h);
        // The distance from the pointer to the item, kept through the drag so the handle does not
        // jump. An item at 50 pressed at 50.4 gives -0.4, and a pointer at 53.4 then puts it at
        // 53.
        drag_.grab = {at.x - w.x, at.y - w.y};
        drag_.before = level_;
        // Held for the undo step, which is not recorded until the release.
        drag_.name = "MOVE " + kindName(level_, *h);
        return true;
    }
    drag_.what = Drag::What::Pan;
    return true;
}

// An item being dragged is changed in level_ directly and not through edit(), which would record a
// step for each movement. The refreshing and the clearing of problems that edit() does are
// therefore done here.
bool Editor::pointerMove(int, Vec2 px) {
    if (mode_ != Mode::Edit) return false;
    cursor_ = px;
    pointerLast_ = true;
    if (drag_.what == Drag::What::Pan) {
        view_.pan({px.x - drag_.last.x, px.y - drag_.last.y});
    } else if (drag_.what == Drag::What::Item && drag_.item) {
        const Vec2 w = view_.toWorld(px);
        moveItem(level_, path_, *drag_.item, {w.x + drag_.grab.x, w.y + drag_.grab.y});
        refresh();
        problems_.clear();
        say(describe(level_, *drag_.item));
    }
    drag_.last = px;
    return true;
}

bool Editor::pointerUp(int, Vec2 px) {
    if (mode_ != Mode::Edit) return false;
    cursor_ = px;
    // Copied and cleared before anything is done with it, so a button's action, which may start a
    // ride, finds no drag in progress.
    const Drag d = drag_;
    drag_ = {};
    if (d.what == Drag::What::Button) {
        const auto& b = buttons_[static_cast<std::size_t>(d.button)];
        // Sliding off the button before letting go calls the press off.
        if (b.rect.contains(px)) b.use();
    } else if (d.what == Drag::What::Item) {
        // A drag is one change, whatever it passed through; one that followed a
        // placement joins it, so one undo takes both back.
        if (!(d.before == level_)) {
            // Reached only if the level differs from the copy taken at the press, so merely
            // touching a handle leaves no step behind.
            if (d.placed)
                stack_.amendLast(level_);
            else
                stack_.done(d.name, d.before, level_);
        }
        stack_.seal();
    }
    return true;
}

// ---- drawing

void Editor::draw(engine::gfx::Renderer& r) {
    if (mode_ == Mode::Closed) return;
    // The game draws the ride itself, so just a reminder of the way back goes on top.
    if (mode_ == Mode::Ride) {
        const std::string tag = "TEST RIDE  -  ESCAPE: BACK TO THE EDITOR";
        const float w = static_cast<float>(game_.screenWidth());
        // Under the race's clock and its splits.
        r.fillRoundedRect({w / 2 - 190, 128, 380, 26}, 8, {0, 0, 0, 0.55f});
        r.drawText(tag, 15, {w / 2, 141}, kText, Align::Center, VAlign::Middle);
        return;
    }
    // Every pixel is the editor's: the sky is the frame's clear, the cheapest fill there is.
    r.clear(paintOf(level_.theme).sky);
    // The panels come second and lie over the edges of the view.
    drawView(r);
    drawPanels(r);
}

// Collects shapes into batches and sends them off in an order that decides what covers what. First
// come the lines and the ground, then scratch_ with pits, posts and actors, then dots_ with the
// road's band, coins and rims, and last the faces, distances and crosses. A shape added to a batch
// therefore appears when the batch is sent, not where its code stands.
void Editor::drawView(engine::gfx::Renderer& r) {
    const Rect area = view_.area();
    const Paint paint = paintOf(level_.theme);
    // Holds until it is lifted at the end of this method; a return in between would leave the
    // panels clipped to the view.
    r.setClip(area);
    // A line every 10 m (50 m zoomed out), the distance written along the bottom: in one batch.
    const float spacing = view_.scale() >= 6 ? 10.0f : (view_.scale() >= 1.5f ? 50.0f : 250.0f);
    // Rounded down to a multiple of the spacing, so lines stay fixed to the world while panning.
    // With the left edge at 37 and a spacing of 10 it is 30, and at -5 it is -10.
    const float firstLine = std::floor(view_.left() / spacing) * spacing;
    scratch_.clear();
    for (float x = firstLine; x <= view_.right(); x += spacing) {
        const float sx = view_.toScreen({x, 0}).x;
        box(scratch_, {sx - 0.5f, area.y, 1, area.h}, {1, 1, 1, 0.18f});
    }
    if (!scratch_.empty()) r.fillTriangles(scratch_);
    const float bottomPx = area.y + area.h;
    // The road: ground under each piece's visible stretch, the surface over it.
    for (const auto& piece : path_.pieces) {
        if (piece.empty() || piece.back().x < view_.left() || piece.front().x > view_.right())
            continue;
        // Both searches need the samples of a piece to be in order of rising x.
        auto from = std::lower_bound(piece.begin(), piece.end(), view_.left(),
                                     [](const Vec2& v, float x) { return v.x < x; });
        auto to = std::upper_bound(piece.begin(), piece.end(), view_.right(),
                                   [](float x, const Vec2& v) { return x < v.x; });
        // One sample more on either side, so the road runs on past the edge of the view and does
        // not stop at the last sample inside it.
        if (from != piece.begin()) --from;
        if (to != piece.end()) ++to;
        line_.clear();
        // Thinned to about a sample every two pixels: a zoomed-out long road costs no more.
        const float minDx = 2.0f / view_.scale();
        // At 12 pixels a metre, samples nearer than about 0.17 m to the last one kept are left
        // out. The final sample is kept whatever its distance, so a piece still ends where it
        // should, at a gap's edge for example.
        for (auto it = from; it != to; ++it)
            if (line_.empty() || it->x - view_.toWorld(line_.back()).x >= minDx ||
                std::next(it) == to)
                line_.push_back(view_.toScreen(*it));
        if (line_.size() < 2) continue;
        r.fillUnder(line_, bottomPx, paint.ground);
        // The road's band over the ground, in the frame's one batch of its colour.
        auto& band = dotBatch(paint.road);
        // Half the band's thickness: 0.18 m is about 2.2 pixels at scale 12. At least one pixel
        // keeps the road visible when zoomed far out.
        const float half = std::max(1.0f, 0.18f * view_.scale());
        for (std::size_t i = 1; i < line_.size(); ++i) {
            const Vec2 a = line_[i - 1], b = line_[i];
            band.insert(band.end(), {{{a.x, a.y - half}, paint.road},
                                     {{b.x, b.y - half}, paint.road},
                                     {{b.x, b.y + half}, paint.road},
                                     {{a.x, a.y - half}, paint.road},
                                     {{b.x, b.y + half}, paint.road},
                                     {{a.x, a.y + half}, paint.road}});
        }
    }
    scratch_.clear();
    // Gaps: a dark pit between their edges.
    for (const auto& g : path_.gaps) {
        if (g.second < view_.left() || g.first > view_.right()) continue;
        // The heights are read one centimetre outside the gap, on the road at either side. The pit
        // starts at the higher edge, which is the smaller y on screen.
        const Vec2 a = view_.toScreen({g.first, path_.heightAt(g.first - 0.01f)});
        const Vec2 b = view_.toScreen({g.second, path_.heightAt(g.second + 0.01f)});
        box(scratch_, {a.x, std::min(a.y, b.y), b.x - a.x, bottomPx - std::min(a.y, b.y)},
            {0.05f, 0.05f, 0.08f, 0.85f});
    }
    // The start and the finish: posts from the road up.
    auto post = [&](float x, Color c) {
        const Vec2 s = view_.toScreen({x, path_.heightAt(x)});
        // Four metres plus 20 pixels: 68 pixels at scale 12, and still 22 at the smallest scale,
        // where four metres alone would be 2.
        box(scratch_, {s.x - 2, s.y - 4 * view_.scale() - 20, 4, 4 * view_.scale() + 20}, c);
    };
    post(static_cast<float>(level_.startX), {0.2f, 0.9f, 0.3f, 1});
    post(static_cast<float>(level_.finish), {1, 1, 1, 1});
    // Actors: a block standing on the road in the actor's colour, as long as it is.
    for (const auto& a : level_.actors) {
        const float x = static_cast<float>(a.x);
        // Blocks extend to the right of x, so one that starts far off to the left can still reach
        // into the view.
        if (x > view_.right() + 50 || x < view_.left() - 400) continue;
        float len = 1;
        float tall = 1.5f;
        using AK = levels::Actor::Kind;
        if (a.kind == AK::Police || a.kind == AK::Traffic) len = 4.4f, tall = 1.4f;
        // A row of cars is one long block: three cars 10 m apart make 4.4 + 20 = 24.4 m. A count
        // below one is drawn as a single car.
        if (a.kind == AK::Traffic) len += static_cast<float>(std::max(0, a.count - 1) * a.spacing);
        if (a.kind == AK::Light) len = 0.4f, tall = 4;
        if (a.kind == AK::Checkpoint) len = 0.6f, tall = 3;
        if (a.kind == AK::Kicker)
            len = static_cast<float>(a.length), tall = static_cast<float>(a.rise);
        if (a.kind == AK::Block)
            len = static_cast<float>(a.width), tall = static_cast<float>(a.height);
        if (a.kind == AK::Overpass)
            len = static_cast<float>(2 * a.ramp + a.deck), tall = static_cast<float>(a.height);
        // Cars are 4.4 m long and have x at their middle, or at the middle of the first in a row;
        // the other kinds begin at x.
        const float x0 = (a.kind == AK::Police || a.kind == AK::Traffic) ? x - 2.2f : x;
        const float base =
            path_.heightAt(x) + (a.kind == AK::Block ? static_cast<float>(a.above) : 0);
        const Vec2 tl = view_.toScreen({x0, base + tall});
        Color c = actorColor(a.kind);
        c.a = 0.75f;
        // At least two pixels each way, so a narrow light or a low kicker does not vanish when
        // zoomed out.
        box(scratch_,
            {tl.x, tl.y, std::max(2.0f, len * view_.scale()), std::max(2.0f, tall * view_.scale())},
            c);
    }
    // Coins.
    const float coinR = std::max(3.0f, 0.4f * view_.scale());
    for (const auto& run : level_.coins) {
        // Skips a run by its whole extent before coinsOf works out the single coins, which are
        // then tested one by one.
        if (run.x > view_.right() + 1 || run.x + run.spacing * run.count < view_.left() - 1)
            continue;
        for (const Vec2& c : coinsOf(run, path_)) {
            if (c.x < view_.left() - 1 || c.x > view_.right() + 1) continue;
            dot(dotBatch(kGold), view_.toScreen(c), coinR, kGold, 8);
        }
    }
    // Handles: a dark rim and a face, the selected one larger and gold.
    for (const Item& it : items_) {
        if (it.at.x < view_.left() - 1 || it.at.x > view_.right() + 1) continue;
        const Vec2 s = view_.toScreen(it.at);
        if (s.y < area.y - 10 || s.y > area.y + area.h + 10) continue;
        const bool sel = selected_ && it.ref == *selected_;
        Color face{1, 1, 1, 1};
        // The index is good because items_ is rebuilt from the level after each change. A point's
        // face shows the piece that starts at it: red for a gap, blue for a straight, white for a
        // smooth one.
        if (it.ref.kind == K::Point) {
            const auto piece = level_.road[static_cast<std::size_t>(it.ref.index)].piece;
            if (piece == levels::Piece::Gap) face = kBad;
            if (piece == levels::Piece::Line) face = {0.45f, 0.75f, 1, 1};
        } else if (it.ref.kind == K::Coins) {
            face = kGold;
        } else if (it.ref.kind == K::Actor) {
            face = actorColor(level_.actors[static_cast<std::size_t>(it.ref.index)].kind);
        } else {
            face = it.ref.kind == K::Start ? Color{0.2f, 0.9f, 0.3f, 1} : Color{1, 1, 1, 1};
        }
        const float rad = sel ? kHandleRadius + 3 : kHandleRadius;
        const Color rim = sel ? kSelect : Color{0.05f, 0.05f, 0.08f, 1};
        // The rim starts at the radius where the face ends. Faces are put aside in faces_ and
        // drawn after the rims, so no rim of a neighbour covers them.
        ring(dotBatch(rim), s, rad, rad + 2, rim);
        faces_.push_back({s, rad, face});
    }
    // Sent before dots_, so pits, posts and actors lie beneath the road's band, the coins and the
    // handles.
    if (!scratch_.empty()) r.fillTriangles(scratch_);
    // The rims under the faces: every rim first, then the faces by colour.
    for (auto& [color, verts] : dots_)
        if (!verts.empty()) {
            r.fillTriangles(verts);
            // Emptied but not removed: the faces below use the same batches again, and so does the
            // next frame.
            verts.clear();
        }
    for (const Face& f : faces_) dot(dotBatch(f.color), f.at, f.radius, f.color, 8);
    faces_.clear();
    for (auto& [color, verts] : dots_)
        if (!verts.empty()) {
            r.fillTriangles(verts);
            verts.clear();
        }
    // Goes over the same lines as the grid at the start, now that the shapes are drawn, so the
    // distances stay readable on top of them.
    for (float x = firstLine; x <= view_.right(); x += spacing)
        r.drawText(std::to_string(static_cast<int>(x)) + " M", 12,
                   {view_.toScreen({x, 0}).x + 3, area.y + area.h - 4}, {1, 1, 1, 0.8f},
                   Align::Left, VAlign::Bottom);
    // Problems mark their items.
    for (const auto& p : problems_)
        if (p.item) {
            // The refs still fit the level, because a change to it by edit, drag, undo or redo
            // clears problems_.
            const Vec2 s = view_.toScreen(itemAt(*p.item));
            r.line({s.x - 12, s.y - 12}, {s.x + 12, s.y + 12}, 3, kBad);
            r.line({s.x - 12, s.y + 12}, {s.x + 12, s.y - 12}, 3, kBad);
        }
    r.setClip(std::nullopt);
}

// Finds the batch of a colour by exact match or adds an empty one. Use the reference before asking
// for another colour, as adding a batch may move the others.
std::vector<engine::gfx::Vertex>& Editor::dotBatch(Color c) {
    for (auto& [color, verts] : dots_)
        if (color == c) return verts;
    dots_.push_back({c, {}});
    return dots_.back().second;
}

// The key must change with whatever paint shows, or the old picture stays on screen. Each panel
// has its own slot, given by which, and paint receives the panel's corner on screen so that it can
// work out places within the texture.
void Editor::cachedPanel(engine::gfx::Renderer& r, std::size_t which, Rect rect,
                         const std::string& key,
                         const std::function<void(engine::gfx::Renderer&, Vec2)>& paint) {
    // Drawn once into a texture of its own and copied while it shows the same: a frame's dozens
    // of labels and buttons are one copy, the software rasteriser's costliest work.
    PanelCache& p = panels_[which];
    const int w = static_cast<int>(std::ceil(rect.w)), h = static_cast<int>(std::ceil(rect.h));
    // The owner is compared first: a texture made by another renderer must not be looked up in
    // this one, and for the same reason it is not destroyed here.
    const bool stale = p.owner != &r || r.textureSize(p.texture).x != static_cast<float>(w) ||
                       r.textureSize(p.texture).y != static_cast<float>(h);
    if (stale || p.key != key) {
        if (p.owner == &r) r.destroyTexture(p.texture);
        p.texture = r.renderToTexture(
            w, h,
            [&](engine::gfx::Renderer& rr) {
                paint(rr, {rect.x, rect.y});
            },
            true);
        p.owner = &r;
        p.key = key;
    }
    r.drawTexture(p.texture, {rect.x, rect.y, static_cast<float>(w), static_cast<float>(h)});
}

void Editor::drawPanels(engine::gfx::Renderer& r) {
    const float w = static_cast<float>(game_.screenWidth());
    // The tool bar.
    if (!barMeasured_) measureBar(r);
    const int pressed = drag_.what == Drag::What::Button ? drag_.button : -1;
    cachedPanel(r, 0, {0, 0, w, kBarHeight},
                std::to_string(static_cast<int>(tool_)) + "," + std::to_string(pressed),
                [&](engine::gfx::Renderer& rr, Vec2 o) {
                    rr.fillRect({0, 0, w, kBarHeight}, kPanel);
                    for (std::size_t i = 0; i < buttons_.size(); ++i) {
                        const auto& b = buttons_[i];
                        const bool lit = b.tool && *b.tool == tool_;
                        const bool down = static_cast<int>(i) == pressed;
                        // Buttons are kept in screen coordinates for the pointer; taking off the
                        // panel's corner turns them into places in the texture.
                        const Rect at{b.rect.x - o.x, b.rect.y - o.y, b.rect.w, b.rect.h};
                        rr.fillRoundedRect(at, 6,
                                           lit ? Color{0.15f, 0.55f, 0.9f, 1}
                                               : (down ? Color{0.3f, 0.32f, 0.4f, 1}
                                                       : Color{0.2f, 0.22f, 0.28f, 1}));
                        rr.drawText(b.label, barFont_, {at.x + at.w / 2, at.y + at.h / 2}, kText,
                                    Align::Center, VAlign::Middle);
                    }
                });
    // The list, scrolled to keep the selected item in sight.
    const int rows = std::max(1, static_cast<int>((listArea_.h - 60) / kLineHeight));
    int sel = -1;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (selected_ && items_[i].ref == *selected_) sel = static_cast<int>(i);
    if (sel >= 0 && sel < listTop_) listTop_ = sel;
    // Scrolls just far enough: with 29 rows from 0, choosing item 35 moves the top to 7, and 35 is
    // then the last row.
    if (sel >= listTop_ + rows) listTop_ = sel - rows + 1;
    // Pulls the list back when it has become shorter, so it does not end in empty rows.
    listTop_ = std::clamp(listTop_, 0, std::max(0, static_cast<int>(items_.size()) - rows));
    // Made anew for each drawing, since the texts are part of the key that tells whether the
    // cached picture still holds.
    std::vector<std::string> lines;
    for (int row = 0; row < rows && listTop_ + row < static_cast<int>(items_.size()); ++row)
        lines.push_back(describe(level_, items_[static_cast<std::size_t>(listTop_ + row)].ref));
    // Below the list: the level's title (or its file's name), theme and handles.
    const std::string name = (typing_                ? *typing_ + "_"
                              : level_.title.empty() ? file_.filename().string()
                                                     : level_.title) +
                             (stack_.dirty() ? "  *" : "");
    const std::string foot2 =
        "THEME " + upper(level_.theme) + "   " + std::to_string(items_.size()) + " HANDLES";
    std::string key =
        std::to_string(listTop_) + "," + std::to_string(sel) + "\n" + name + "\n" + foot2;
    for (const auto& l : lines) key += "\n" + l;
    cachedPanel(r, 1, listArea_, key, [&](engine::gfx::Renderer& rr, Vec2 o) {
        const Rect area{listArea_.x - o.x, listArea_.y - o.y, listArea_.w, listArea_.h};
        rr.fillRect(area, kPanel);
        rr.fillRect({area.x + area.w - 1, area.y, 1, area.h}, kPanelLine);
        for (std::size_t row = 0; row < lines.size(); ++row) {
            const float y = area.y + 6 + kLineHeight * static_cast<float>(row);
            const bool on = listTop_ + static_cast<int>(row) == sel;
            if (on) rr.fillRect({2, y, area.w - 4, kLineHeight}, {0.15f, 0.55f, 0.9f, 0.9f});
            rr.drawText(lines[row], 12, {10, y + kLineHeight / 2}, on ? Color{1, 1, 1, 1} : kDim,
                        Align::Left, VAlign::Middle);
        }
        const float foot = area.y + area.h - 50;
        rr.fillRect({0, foot, area.w, 1}, kPanelLine);
        rr.drawText(name, 14, {10, foot + 14}, kText, Align::Left, VAlign::Middle);
        rr.drawText(foot2, 12, {10, foot + 34}, kDim, Align::Left, VAlign::Middle);
    });
    // The status line.
    cachedPanel(
        r, 2, statusArea_, (problems_.empty() ? "ok\n" : "bad\n") + message_,
        [&](engine::gfx::Renderer& rr, Vec2 o) {
            const Rect a{statusArea_.x - o.x, statusArea_.y - o.y, statusArea_.w, statusArea_.h};
            rr.fillRect(a, {0.06f, 0.07f, 0.09f, 1});
            // The colour depends on problems_ as well as the message, which is why the key begins
            // with ok or bad.
            rr.drawText(message_, 15, {12, a.y + a.h / 2}, problems_.empty() ? kText : kBad,
                        Align::Left, VAlign::Middle);
        });
    // The problems that keep a ride from starting, over the view.
    if (!problems_.empty()) {
        const Rect a = view_.area();
        // At most six are listed: eight problems give a panel 44 + 144 = 188 pixels high, and the
        // status message from testRide tells the full number.
        const std::size_t shown = std::min<std::size_t>(problems_.size(), 6);
        const float h = 44 + 24 * static_cast<float>(shown);
        const Rect panel{a.x + 40, a.y + 30, a.w - 80, h};
        r.fillRoundedRect(panel, 10, {0.12f, 0.04f, 0.04f, 0.92f});
        r.drawText("NOT RIDDEN: FIX THIS FIRST (ESCAPE CLOSES)", 16, {panel.x + 16, panel.y + 20},
                   kBad, Align::Left, VAlign::Middle);
        for (std::size_t i = 0; i < shown; ++i)
            r.drawText(problems_[i].text, 14,
                       {panel.x + 16, panel.y + 46 + 24 * static_cast<float>(i)}, kText,
                       Align::Left, VAlign::Middle, panel.w - 32);
    }
}

}  // namespace editor
