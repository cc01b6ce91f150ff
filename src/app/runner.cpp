/*
 * Runs a game frame by frame under a script of timed inputs and reports what came of it. The
 * script text is parsed into actions and sorted by frame; the run loop applies those that are due,
 * advances the game, then writes the trace line and takes the screenshot for that frame. An action
 * whose button is not there yet holds back those behind it for a limited time. A faulty script
 * throws while it is read, whereas failed loads, failed screenshots and buttons never found come
 * back in the result. A pacer spaces the frames in real time when a pace is set.
 */
#include "app/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/names.h"
#include "editor/editor.h"
#include "engine/core/frame_scheduler.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/ui.h"
#include "engine/platform/input.h"
#include "engine/platform/renderer.h"
#include "menus/my_levels.h"
#include "online/online_race.h"
#include "race/race_controller.h"
#include "rider/scooter.h"

namespace app {

using nlohmann::json;

namespace {

ScriptAction parseAction(const json& j, const std::string& where) {
    if (!j.is_object()) throw std::runtime_error(where + ": an action must be a JSON object");
    // This always throws, so the code after a failed check may take the check as met.
    auto fail = [&](const std::string& why) { throw std::runtime_error(where + ": " + why); };
    static const char* const kVerbs[] = {"press", "release", "click", "key",   "keyup", "tap",
                                         "down",  "move",    "up",    "wheel", "text"};
    // A misspelt key is refused instead of being passed over. A new verb must be in this list and
    // in one of the two loops below: missing here it is an unknown key, missing there it ends as
    // an action without a verb.
    for (auto& [key, value] : j.items())
        if (key != "frame" && key != "time" &&
            std::find(std::begin(kVerbs), std::end(kVerbs), key) == std::end(kVerbs))
            fail("an action has no key \"" + key + "\"");
    ScriptAction a;
    if (j.contains("frame") && j.contains("time"))
        fail("an action has a \"frame\" or a \"time\", not both");
    if (j.contains("frame") && j["frame"].is_number_integer()) {
        // The unsigned case is tested as unsigned, because a number too large for a signed 64-bit
        // integer would change its value in the conversion and could slip through the range check.
        if (j["frame"].is_number_unsigned()
                ? j["frame"].get<std::uint64_t>() > kMaxScriptSeconds * 60
                : j["frame"].get<std::int64_t>() < 0 ||
                      j["frame"].get<std::int64_t>() > kMaxScriptSeconds * 60)
            fail("\"frame\" is out of range (0 to " +
                 std::to_string(static_cast<std::int64_t>(kMaxScriptSeconds * 60)) + ")");
        a.frame = j["frame"].get<std::int64_t>();
    } else if (j.contains("time") && j["time"].is_number()) {
        double t = j["time"].get<double>();
        // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
        if (!(t >= 0 && t <= kMaxScriptSeconds))
            fail("\"time\" is out of range (0 to " +
                 std::to_string(static_cast<std::int64_t>(kMaxScriptSeconds)) + " s)");
        // Rounds to the nearest frame at 60 a second: 1.51 s is 90.6 frames and becomes frame 91.
        a.frame = static_cast<std::int64_t>(t * 60.0 + 0.5);
    } else {
        fail("an action needs \"frame\" (whole number) or \"time\" (seconds)");
    }
    for (const char* verb : {"press", "release", "click", "key", "keyup", "text"}) {
        if (j.contains(verb)) {
            if (!a.verb.empty())
                fail("an action does one thing, not both \"" + a.verb + "\" and \"" + verb + "\"");
            if (!j[verb].is_string())
                fail(std::string("\"") + verb + "\" names an object or control");
            a.verb = verb;
            a.target = j[verb].get<std::string>();
            // Control names are checked while reading because apply reports success for a key
            // whatever its name. Button names cannot be checked yet: they depend on the scene that
            // is up when the action runs.
            if ((a.verb == "key" || a.verb == "keyup") && !knownControl(a.target))
                fail("\"" + a.target +
                     "\" is no control (keys such as \"Right\", \"Escape\", \"Enter\", \"A\"; "
                     "gamepad buttons such as \"pad:A\")");
        }
    }
    for (const char* verb : {"tap", "down", "move", "up", "wheel"}) {
        if (!j.contains(verb)) continue;
        const std::string v = verb;
        if (!a.verb.empty())
            fail("an action does one thing, not both \"" + a.verb + "\" and \"" + v + "\"");
        const json& t = j[verb];
        // The wheel needs a third number, its steps, besides the point it turns at.
        const std::size_t n = v == "wheel" ? 3 : 2;
        if (!t.is_array() || t.size() != n ||
            !std::all_of(t.begin(), t.end(), [](const json& e) { return e.is_number(); }))
            fail("\"" + v + "\" is " + (v == "wheel" ? "[x, y, steps]" : "[x, y]") +
                 " in logical pixels");
        a.verb = v;
        a.x = t[0].get<double>();
        a.y = t[1].get<double>();
        if (n == 3) a.steps = t[2].get<double>();
        if (!(std::fabs(a.x) <= 1e5 && std::fabs(a.y) <= 1e5))
            fail("\"" + v + "\" is out of range (within +-100000 pixels)");
        if (!(std::fabs(a.steps) <= 100)) fail("\"wheel\" turns at most 100 steps at once");
    }
    if (a.verb.empty())
        fail("no press, release, click, key, keyup, text, tap, down, move, up or wheel");
    return a;
}

// Gives null both when no object has the name and when the object has no button; run treats the
// two alike and tries again on later frames.
engine::Button* buttonNamed(engine::Game& game, const std::string& name) {
    engine::GameObject* obj = game.scene().find(name);
    return obj ? obj->get<engine::Button>() : nullptr;
}

// A missing text reads as empty, so the trace keeps the key whether or not the scene has that
// text.
std::string textOf(engine::Text* t) {
    return t ? t->text : std::string();
}

}  // namespace

// Looks through the engine's own key and pad names, so a name must match one exactly, letter case
// included.
bool knownControl(const std::string& name) {
    using namespace engine::input;
    for (std::size_t i = 1; i < static_cast<std::size_t>(Key::Count); ++i)  // 0 is "Unknown"
        if (keyName(static_cast<Key>(i)) == name) return true;
    for (std::size_t i = 0; i < static_cast<std::size_t>(GamepadButton::Count); ++i)
        if (padName(static_cast<GamepadButton>(i)) == name) return true;
    return false;
}

std::vector<ScriptAction> readScript(const std::string& text) {
    std::vector<ScriptAction> out;
    // Parsing without exceptions gives a discarded value on bad input. Several objects on separate
    // lines are not one JSON text, so they come out discarded and are read line by line below. So
    // is a single object, which parses but is no array, and an array with a syntax error, which is
    // then reported by line.
    json whole = json::parse(text, nullptr, false);
    if (!whole.is_discarded() && whole.is_array()) {
        for (size_t i = 0; i < whole.size(); ++i)
            out.push_back(parseAction(whole[i], "entry " + std::to_string(i + 1)));
    } else {
        std::istringstream in(text);
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            // The blank test comes first: it ensures there is a character for the second test to
            // look at. Skipped lines still count, so error messages give the line as an editor
            // shows it.
            if (line.find_first_not_of(" \t\r") == std::string::npos ||
                line[line.find_first_not_of(" \t")] == '#')
                continue;
            json j = json::parse(line, nullptr, false);
            if (j.is_discarded())
                throw std::runtime_error("line " + std::to_string(n) + ": not valid JSON");
            out.push_back(parseAction(j, "line " + std::to_string(n)));
        }
    }
    // The sort must be stable: a down, a move and an up written for the same frame have to happen
    // in that order. run relies on the sorting, as it stops at the first action that is not due.
    std::stable_sort(out.begin(), out.end(), [](const ScriptAction& a, const ScriptAction& b) {
        return a.frame < b.frame;
    });
    return out;
}

// False means only that a named button was not found. Keys, text and pointer actions return true
// without waiting, whatever is under them.
bool apply(engine::Game& game, const ScriptAction& a) {
    auto& in = game.input();
    if (a.verb == "key") {
        in.controlDown(a.target);
        return true;
    }
    if (a.verb == "keyup") {
        in.controlUp(a.target);
        return true;
    }
    if (a.verb == "text") {
        in.textInput(a.target);
        return true;
    }
    const engine::Vec2 p{static_cast<float>(a.x), static_cast<float>(a.y)};
    // Both halves of a tap go in before the next frame, at the same point and with the pointer id
    // that down, move and up use.
    if (a.verb == "tap") {
        in.pointerDown(0, p);
        in.pointerUp(0, p);
        return true;
    }
    if (a.verb == "down" || a.verb == "move" || a.verb == "up" || a.verb == "wheel") {
        if (a.verb == "down") in.pointerDown(0, p);
        if (a.verb == "move") in.pointerMove(0, p);
        if (a.verb == "up") in.pointerUp(0, p);
        if (a.verb == "wheel") in.wheel(p, static_cast<float>(a.steps));
        return true;
    }
    // What is left is press, release and click, the verbs that name a button; the final else below
    // relies on that.
    engine::Button* b = buttonNamed(game, a.target);
    if (!b) return false;
    if (a.verb == "press")
        in.pressButton(b);
    else if (a.verb == "release")
        in.releaseButton(b);
    else
        in.clickButton(b);
    return true;
}

// Builds the trace line from what the scene holds at this moment. Keys for things that are absent,
// such as the scooter in a menu, are mostly left out, so a reader must not count on them.
json traceFrame(engine::Game& game, std::int64_t frame) {
    json j;
    j["frame"] = frame;
    j["scene"] = game.scenes().activeName();
    j["timeScale"] = game.time().timeScale;
    // A screen over the game (the waiting room, an ad) and why an online race failed, if one did.
    if (game.suspended()) j["suspended"] = true;
    if (auto why = game.services().roomError(); !why.empty()) j["roomError"] = why;
    engine::GameObject* scooter = game.scene().findWithTag(names::kPlayerTag);
    Scooter* p = scooter ? scooter->get<Scooter>() : nullptr;
    if (scooter) {
        engine::Vec3 pos = scooter->position();
        j["x"] = pos.x;
        j["y"] = pos.y;
        j["angle"] = scooter->angle();
        // From metres per second to kilometres per hour: 10 becomes 36.
        if (auto* body = scooter->get<engine::Body>()) j["speed"] = body->velocity().length() * 3.6;
    }
    if (p) {
        j["clock"] = textOf(p->clockText);
        j["speedText"] = textOf(p->speedText);
        j["coins"] = textOf(p->coinsText);
        j["countdown"] =
            p->countdownText && p->countdownText->enabled() ? p->countdownText->text : "";
        j["score"] = p->finishTime;
    }
    engine::GameObject* mo = game.scene().findWithTag(names::kRaceControllerTag);
    if (auto* m = mo ? mo->get<RaceController>() : nullptr) {
        j["paused"] = m->paused;
        j["finished"] = m->finished;
        // The results' own lines: the balance shown and why the result was not saved.
        if (m->finished) {
            // The online balance is read only when there is a race state and it is not in single
            // mode; otherwise the single-player text is.
            j["balance"] =
                textOf(OnlineRace::instance && !OnlineRace::instance->single ? m->onlineCoins
                                                                             : m->singleCoins);
            j["saveStatus"] = textOf(m->saveStatus);
            j["serverNote"] = textOf(m->serverNote);
        }
        // The results table as this game shows it, places filled so far.
        if (m->finished && OnlineRace::instance) {
            const OnlineRace& s = *OnlineRace::instance;
            j["results"] = json::array();
            // A time of 0 marks a place not yet filled. It is skipped, so the list may hold fewer
            // than four entries.
            for (size_t k = 0; k < 4; ++k)
                if (s.placeTimes[k] != 0)
                    j["results"].push_back({s.placeNames[k], s.placeTimes[k]});
            // Every racer has finished or left: the places hold from here on.
            j["final"] = s.resultsFinal();
        }
    }
    // The level editor's screen as it stands: its status line and any problems it shows.
    if (auto* ed = game.platform<editor::Editor>(); ed && ed->isOpen()) {
        json e;
        e["mode"] = ed->mode() == editor::Editor::Mode::Ride ? "ride" : "edit";
        e["message"] = ed->message();
        e["problems"] = json::array();
        for (const auto& p : ed->problems()) e["problems"].push_back(p.text);
        e["dirty"] = ed->dirty();
        e["handles"] = ed->handleCount();
        if (auto sel = ed->selected()) e["selected"] = editor::describe(ed->level(), *sel);
        j["editor"] = e;
    }
    // MY LEVELS as it stands: its levels with their times, and the panel of the one chosen.
    engine::GameObject* mineObject = game.scene().findAny("mylevels");
    if (auto* mine = mineObject ? mineObject->get<MyLevels>() : nullptr;
        mine && ((mine->mine && mine->mine->activeInHierarchy()) ||
                 (mine->detail && mine->detail->activeInHierarchy()))) {
        json m;
        m["levels"] = json::array();
        for (const auto& e : mine->entries())
            m["levels"].push_back({{"file", e.file.filename().string()},
                                   {"name", e.name},
                                   {"time", e.time},
                                   {"shared", e.downloaded}});
        m["message"] = textOf(mine->message);
        if (const auto* c = mine->chosen()) {
            m["chosen"] = {{"file", c->file.filename().string()},
                           {"best", textOf(mine->best)},
                           {"medal", textOf(mine->medal)},
                           {"author", textOf(mine->author)},
                           {"message", textOf(mine->detailMessage)},
                           {"publish", mine->publishButton && mine->publishButton->interactable}};
        }
        j["myLevels"] = m;
    }
    return j;
}

// A pace of 2 makes each period 1/120 s. The pace must be above zero, which run sees to by passing
// 1 when none is set.
FramePacer::FramePacer(double pace, Clock::time_point start)
    : period_(1.0 / (60.0 * pace)), start_(start) {}

// Each due time is worked out from the start and the frame's number, not from the time before it,
// so rounding does not add up over a long run.
FramePacer::Clock::time_point FramePacer::next(Clock::time_point now) {
    auto at = [this](std::int64_t frame) {
        return start_ + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(static_cast<double>(frame) * period_));
    };
    const double late = std::chrono::duration<double>(now - at(frames_)).count() / period_;
    // Frames owed past the catch-up are let go: the one due now and the catch-up's others run.
    const auto owed = static_cast<std::int64_t>(std::floor(late));
    const std::int64_t keep = engine::FrameScheduler::kMaxCatchUp - 1;
    // If the catch-up were 5 and the pacer 12 frames behind, 4 would be kept and 8 given up,
    // moving the frame number on by 8. The kept ones fall due in the past, so they run without
    // sleeping. Only due times are skipped this way: run still counts its own frames one by one.
    if (owed > keep) {
        givenUp_ += owed - keep;
        frames_ += owed - keep;
    }
    return at(frames_++);
}

RunResult run(engine::Game& game, const RunOptions& options) {
    RunResult result;
    // What changes the exit status must reach standard error, --quiet or not.
    auto report = [&](const std::string& line) {
        game.log().line(line);
        // With logToStderr on, the log has written the line there already, and a second copy would
        // follow.
        if (!game.options().logToStderr) std::cerr << line << '\n';
    };
    int failedLoads = 0;
    auto loadFailed = [&] {
        // The count is compared with zero, so a load that failed before run was called ends it
        // too, before any frame.
        if (game.scenes().failedLoads() == failedLoads) return false;
        result.loadError = game.scenes().lastLoadError();
        if (!game.options().logToStderr)
            std::cerr << result.loadError << '\n';  // the log has it already
        return true;
    };
    if (loadFailed()) return result;
    size_t next = 0;
    std::int64_t waitingSince = -1;  // frame the first action in line began to wait for its button
    auto fail = [&](const ScriptAction& a) {
        ++result.unresolved;
        report("script: frame " + std::to_string(a.frame) + ": no active button \"" + a.target +
               "\"" +
               (waitingSince >= 0 ? " (waited " + std::to_string(kButtonWaitFrames) + " frames)"
                                  : ""));
    };
    FramePacer pacer(options.pace > 0 ? options.pace : 1, FramePacer::Clock::now());
    for (std::int64_t f = 0; f < options.frames && !game.quitRequested(); ++f) {
        if (options.pace > 0) std::this_thread::sleep_until(pacer.next(FramePacer::Clock::now()));
        // Every action due by now is applied before frame f runs, so the trace line for f already
        // shows its effect.
        while (next < options.script.size() && options.script[next].frame <= f) {
            const ScriptAction& a = options.script[next];
            if (apply(game, a)) {
                ++next;
                waitingSince = -1;
                continue;
            }
            // The wait is counted from the first try, not from the action's own frame, so one held
            // up behind another still gets its full time.
            if (waitingSince < 0) waitingSince = f;
            if (f - waitingSince < kButtonWaitFrames) break;  // later actions wait behind it
            // Once the time is up the action counts as unresolved and is passed over, and the loop
            // goes on in this same frame with those it held back.
            fail(a);
            ++next;
            waitingSince = -1;
        }
        game.frame();
        // Checked before the trace and the screenshot, so a frame in which a load failed leaves
        // neither.
        if (loadFailed()) return result;
        if (options.trace) *options.trace << traceFrame(game, f).dump() << '\n';
        // The game is rendered only for frames with a screenshot asked for, and only when there is
        // a renderer.
        if (auto it = options.screenshots.find(f);
            it != options.screenshots.end() && options.renderer) {
            game.render(*options.renderer);
            try {
                options.renderer->screenshot(it->second);
            } catch (const std::exception& e) {
                result.writeError = std::string("cannot write the screenshot: ") + e.what();
                report(result.writeError);
                // A screenshot that cannot be written ends the run, though the trace line of its
                // frame is out by then.
                return result;
            }
        }
    }
    if (pacer.givenUp() > 0)
        game.log().line("frame clock: " + std::to_string(pacer.givenUp()) +
                        " frames given up behind stalls");
    // The run ended while an action still waited for its button.
    if (waitingSince >= 0) fail(options.script[next]);
    return result;
}

}  // namespace app
