/*
 * Keeps the player's settings from the file on disk to the running game and back, and runs the
 * screen that changes them. The text is parsed over the defaults into a Settings value, which one
 * surviving GameSettings object holds and pushes to the input, the replay desk and the camera
 * feel. ControlsMenu keeps no copy: it looks that object up each time, changes it through its
 * methods or through the binding helpers followed by changed(), and redraws its labels from it. A
 * rebinding spans two moments, the request and the captured control, joined by the waiting_
 * fields.
 */
#include "menus/game_settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include <nlohmann/json.hpp>

#include "common/view_feel.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "engine/net/address.h"
#include "engine/platform/desktop.h"
#include "menus/menufields.h"
#include "replay/replay_desk.h"

namespace menus {

namespace {
// Indexed by Action, so the order must match the enum. The same words are the keys under
// "controls" in the file, the action names given to the input and a part of the menu's rebind op
// names; changing one changes all three.
constexpr const char* kNames[kActionCount] = {"accelerate", "brake", "pause"};
// The refusal text in readList spells this limit out as 8, so the two change together.
constexpr std::size_t kMaxControls = 8;      // per list
constexpr std::size_t kMaxControlName = 40;  // characters

// Replaces out with the names in j, or returns false with the reason in why. A failure part way
// leaves out partly filled, which is harmless to parseSettings because it passes a working copy.
// Names are checked for length and device only, not against a list of known controls.
bool readList(const nlohmann::json& j, bool pad, std::vector<std::string>& out, std::string& why) {
    if (!j.is_array() || j.empty() || j.size() > kMaxControls) {
        why = "a control list must hold 1 to 8 names";
        return false;
    }
    out.clear();
    for (const auto& v : j) {
        if (!v.is_string()) {
            why = "a control name must be text";
            return false;
        }
        std::string s = v.get<std::string>();
        // The prefix must agree with the list: "pad:A" is refused among the keys and "A" among the
        // gamepad controls.
        if (s.empty() || s.size() > kMaxControlName || (s.rfind("pad:", 0) == 0) != pad) {
            why = "\"" + s.substr(0, kMaxControlName) + "\" is no " +
                  (pad ? "gamepad" : "keyboard") + " control";
            return false;
        }
        out.push_back(std::move(s));
    }
    return true;
}
}  // namespace

const char* actionName(Action a) {
    return kNames[static_cast<int>(a)];
}

// Each action starts with two keys and at least one gamepad control. parseSettings begins from
// this value, so whatever a file leaves out comes from here.
Settings Settings::defaults() {
    Settings s;
    s.controls[0] = {{"Right", "D"}, {"pad:RightTrigger", "pad:A", "pad:DpadRight"}};
    s.controls[1] = {{"Left", "A"}, {"pad:LeftTrigger", "pad:B", "pad:DpadLeft"}};
    s.controls[2] = {{"Escape", "P"}, {"pad:Start"}};
    return s;
}

// One bad value refuses the whole text, and out is assigned only at the very end, so a failed call
// leaves the caller's settings as they were. Unknown fields are passed over without an error.
bool parseSettings(const std::string& text, Settings& out, std::string& why) {
    // The false turns exceptions off: broken text comes back as a discarded value, tested next.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    // Not value("format", 0): it throws when the key holds a string or an object.
    const auto format = j.find("format");
    if (format == j.end() || !format->is_number() || *format != 1) {
        why = "unknown format (expected \"format\": 1)";
        return false;
    }
    Settings s = Settings::defaults();
    if (j.contains("fullscreen")) {
        if (!j["fullscreen"].is_boolean()) {
            why = "\"fullscreen\" must be true or false";
            return false;
        }
        s.fullscreen = j["fullscreen"].get<bool>();
    }
    if (j.contains("vsync")) {
        if (!j["vsync"].is_boolean()) {
            why = "\"vsync\" must be true or false";
            return false;
        }
        s.vsync = j["vsync"].get<bool>();
    }
    if (j.contains("ghosts")) {
        if (!j["ghosts"].is_boolean()) {
            why = "\"ghosts\" must be true or false";
            return false;
        }
        s.ghosts = j["ghosts"].get<bool>();
    }
    if (j.contains("frameRate")) {
        if (!j["frameRate"].is_boolean()) {
            why = "\"frameRate\" must be true or false";
            return false;
        }
        s.frameRate = j["frameRate"].get<bool>();
    }
    if (j.contains("cameraShake")) {
        if (!j["cameraShake"].is_boolean()) {
            why = "\"cameraShake\" must be true or false";
            return false;
        }
        s.cameraShake = j["cameraShake"].get<bool>();
    }
    if (j.contains("window")) {
        const auto& w = j["window"];
        // Any place on a desktop of up to 16384 pixels a side, and a size the
        // window can take there.
        auto whole = [&](const char* key, int lo, int hi, int& out) {
            // The integer test comes before the comparisons, so text or a fraction such as 800.5
            // is refused rather than compared or cut down.
            const auto it = w.find(key);
            if (it == w.end() || !it->is_number_integer() || *it < lo || *it > hi) {
                why = std::string("\"window\": \"") + key + "\" must be a whole number from " +
                      std::to_string(lo) + " to " + std::to_string(hi);
                return false;
            }
            out = it->get<int>();
            return true;
        };
        // Has to precede the calls to whole, which look their keys up in an object.
        if (!w.is_object()) {
            why = "\"window\" must be an object";
            return false;
        }
        // Stops at the first bad field, so why names that one. x and y may be negative, as on a
        // monitor left of or above the main one, while a size is at least 1.
        if (!whole("x", -16384, 16384, s.window.x) || !whole("y", -16384, 16384, s.window.y) ||
            !whole("width", 1, 16384, s.window.width) ||
            !whole("height", 1, 16384, s.window.height))
            return false;
        // Set only once all four numbers are good; settingsText writes the window only when this
        // is true.
        s.window.known = true;
    }
    if (j.contains("server")) {
        // An empty string is accepted and means that no server is set; anything else has to parse
        // as an address.
        if (!j["server"].is_string() ||
            (!j["server"].get<std::string>().empty() &&
             !engine::net::parseServerAddress(j["server"].get<std::string>()))) {
            why = "\"server\" must be \"HOST:PORT\"";
            return false;
        }
        s.server = j["server"].get<std::string>();
    }
    if (j.contains("controls")) {
        const auto& c = j["controls"];
        if (!c.is_object()) {
            why = "\"controls\" must be an object";
            return false;
        }
        for (int a = 0; a < kActionCount; ++a) {
            // An action the file does not mention keeps its default controls, and so does a "keys"
            // or "pad" list missing from one it does mention.
            if (!c.contains(kNames[a])) continue;
            const auto& e = c[kNames[a]];
            if (!e.is_object()) {
                why = std::string("\"") + kNames[a] + "\" must be an object";
                return false;
            }
            if (e.contains("keys") && !readList(e["keys"], false, s.controls[a].keys, why))
                return false;
            if (e.contains("pad") && !readList(e["pad"], true, s.controls[a].pad, why))
                return false;
        }
    }
    out = std::move(s);
    return true;
}

// Writes the form parseSettings reads. An unknown window and an empty server are left out, so
// reading the text back leaves them at their defaults.
std::string settingsText(const Settings& s) {
    nlohmann::json j;
    j["format"] = 1;
    j["fullscreen"] = s.fullscreen;
    j["vsync"] = s.vsync;
    j["frameRate"] = s.frameRate;
    j["cameraShake"] = s.cameraShake;
    j["ghosts"] = s.ghosts;
    if (s.window.known)
        j["window"] = {{"x", s.window.x},
                       {"y", s.window.y},
                       {"width", s.window.width},
                       {"height", s.window.height}};
    if (!s.server.empty()) j["server"] = s.server;
    for (int a = 0; a < kActionCount; ++a)
        j["controls"][kNames[a]] = {{"keys", s.controls[a].keys}, {"pad", s.controls[a].pad}};
    return j.dump(1) + "\n";
}

// Finds the controls set for more than one action, each listed once with its actions in enum
// order. Keys and gamepad controls are compared by their full names, so the key "A" and "pad:A" do
// not clash even though both are shown as A. A control repeated within one action is no clash.
std::vector<Clash> clashes(const Settings& s) {
    std::vector<Clash> out;
    auto lists = [&](int a) {
        std::vector<std::string> all = s.controls[a].keys;
        all.insert(all.end(), s.controls[a].pad.begin(), s.controls[a].pad.end());
        return all;
    };
    for (int a = 0; a < kActionCount; ++a) {
        for (const std::string& control : lists(a)) {
            const bool seen = std::any_of(out.begin(), out.end(),
                                          [&](const Clash& c) { return c.control == control; });
            if (seen) continue;
            Clash clash{control, {static_cast<Action>(a)}};
            // Looking only at later actions is enough: a control shared with an earlier one was
            // recorded when that action was handled, and is skipped above.
            for (int b = a + 1; b < kActionCount; ++b) {
                const auto other = lists(b);
                if (std::find(other.begin(), other.end(), control) != other.end())
                    clash.actions.push_back(static_cast<Action>(b));
            }
            if (clash.actions.size() > 1) out.push_back(std::move(clash));
        }
    }
    return out;
}

// Words the first clash in full and only counts the rest; no clash gives an empty string. "Right"
// set for all three actions gives "RIGHT IS SET FOR ACCELERATE, BRAKE AND PAUSE".
std::string clashText(const Settings& s) {
    const auto found = clashes(s);
    if (found.empty()) return {};
    const Clash& c = found.front();
    std::string text = shownControl(c.control) + " IS SET FOR ";
    for (std::size_t i = 0; i < c.actions.size(); ++i) {
        std::string name = actionName(c.actions[i]);
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        text += (i == 0 ? "" : i + 1 == c.actions.size() ? " AND " : ", ") + name;
    }
    if (found.size() > 1) text += " (AND " + std::to_string(found.size() - 1) + " MORE)";
    return text;
}

// Drops the device prefix, shortens triggers and shoulders, and otherwise puts a space before each
// capital but the first: "pad:DpadRight" becomes "DPAD RIGHT". The result is for display only,
// since it no longer tells a key from a gamepad button.
std::string shownControl(const std::string& control) {
    std::string s = control.rfind("pad:", 0) == 0 ? control.substr(4) : control;
    if (s == "RightTrigger") return "RT";
    if (s == "LeftTrigger") return "LT";
    if (s == "RightShoulder") return "RB";
    if (s == "LeftShoulder") return "LB";
    std::string out;
    for (char ch : s) {
        if (!out.empty() && std::isupper(static_cast<unsigned char>(ch))) out += ' ';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return out;
}

// Changes the settings in memory only; the caller applies and saves them with
// GameSettings::changed(). A gamepad control replaces the action's whole list, so the default
// three become one, whereas a key replaces only its slot. Other actions are not touched, so a
// clash can arise, and clashes() reports it.
void bindControl(Settings& s, Action a, bool pad, int slot, const std::string& control) {
    Controls& c = s.controls[static_cast<int>(a)];
    if (pad) {
        c.pad = {control};
        return;
    }
    auto& keys = c.keys;
    slot = std::clamp(slot, 0, kKeySlots - 1);
    // A slot past the end appends instead, so the list never gets a hole; a key the action already
    // has is not added again.
    if (slot >= static_cast<int>(keys.size())) {
        if (std::find(keys.begin(), keys.end(), control) == keys.end()) keys.push_back(control);
        return;
    }
    // The key already in the other slot changes places rather than being listed twice.
    const auto same = std::find(keys.begin(), keys.end(), control);
    // With {"Right", "D"}, putting "D" in slot 0 gives {"D", "Right"}. A key already in the chosen
    // slot swaps with itself and nothing changes.
    if (same != keys.end()) {
        std::swap(*same, keys[slot]);
        return;
    }
    keys[slot] = control;
}

// Refuses to remove the last key, since readList would reject an empty list the next time the file
// is read. Later keys move down a slot: clearing slot 0 of {"Right", "D"} leaves "D" as the first
// key.
bool clearKey(Settings& s, Action a, int slot) {
    auto& keys = s.controls[static_cast<int>(a)].keys;
    if (keys.size() < 2 || slot < 0 || slot >= static_cast<int>(keys.size())) return false;
    keys.erase(keys.begin() + slot);
    return true;
}

}  // namespace menus

// Passes over a duplicate and a destroyed object, which may still be listed in the scene. Callers
// must be ready for null.
GameSettings* GameSettings::find(engine::Game& game) {
    for (GameSettings* g : game.scene().all<GameSettings>())
        if (!g->duplicate_ && !g->object().destroyed()) return g;
    return nullptr;
}

// The first instance to wake stays; a later one marks itself before asking to be destroyed, so
// find() and update() ignore it meanwhile. A missing or refused file is logged and leaves the
// defaults in force, and the file itself is not rewritten here.
void GameSettings::awake() {
    for (GameSettings* g : game().scene().all<GameSettings>()) {
        if (g != this && g->awoken() && !g->duplicate_ && !g->object().destroyed()) {
            duplicate_ = true;
            game().scene().destroy(&object());
            return;
        }
    }
    object().keepOnLoad();
    settings = menus::Settings::defaults();
    auto path = game().files().settingsFile();
    if (auto text = engine::Files::readAll(path)) {
        std::string why;
        if (!menus::parseSettings(*text, settings, why)) {
            settings = menus::Settings::defaults();
            game().log().line("settings: " + path.string() + ": " + why + "; using the defaults");
        }
    } else {
        game().log().line("settings: no " + path.string() + "; using the defaults");
    }
    apply();
}

// Can be called repeatedly: it hands over current values and replaces each action's controls with
// its keys followed by its gamepad controls. The feel and the desk are optional and skipped when
// absent.
void GameSettings::apply() {
    if (auto* feel = game().platform<ViewFeel>()) feel->shake = settings.cameraShake;
    if (auto* desk = game().platform<replay::Desk>()) desk->setGhosts(settings.ghosts);
    auto& input = game().input();
    for (int a = 0; a < menus::kActionCount; ++a) {
        const auto& c = settings.controls[a];
        std::vector<std::string> all = c.keys;
        all.insert(all.end(), c.pad.begin(), c.pad.end());
        input.setActionControls(menus::actionName(static_cast<menus::Action>(a)), std::move(all));
    }
}

// Fullscreen is applied here rather than in awake() so that it can wait for a desktop to be
// present. It happens once; after that the toggle sets the window itself.
void GameSettings::update() {
    if (duplicate_ || desktopApplied_) return;
    if (auto* d = game().platform<engine::Desktop>()) {
        desktopApplied_ = true;
        if (d->fullscreen() != settings.fullscreen) d->setFullscreen(settings.fullscreen);
    }
}

// Call after altering settings: applies them at once, then saves. The text goes to a temporary
// file that is renamed over the real one, so a failed write leaves the previous settings file
// intact. Failures are logged and the new values stay in force for this run.
void GameSettings::changed() {
    apply();
    auto path = game().files().settingsFile();
    auto temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << menus::settingsText(settings);
        if (!out.flush()) {
            game().log().line("settings: cannot write " + temp.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) game().log().line("settings: cannot write " + path.string() + ": " + ec.message());
}

void GameSettings::togglefullscreen() {
    auto* d = game().platform<engine::Desktop>();
    // Flips what the desktop reports rather than the stored flag, as the two can differ: if the
    // window is already fullscreen while the flag says false, the toggle leaves fullscreen.
    // Without a desktop the flag itself flips.
    settings.fullscreen = !(d ? d->fullscreen() : settings.fullscreen);
    if (d) d->setFullscreen(settings.fullscreen);
    changed();
}

void GameSettings::togglevsync() {
    settings.vsync = !settings.vsync;
    if (auto* d = game().platform<engine::Desktop>()) d->setVsync(settings.vsync);
    changed();
}

void GameSettings::toggleframerate() {
    settings.frameRate = !settings.frameRate;
    changed();
}

void GameSettings::toggleghosts() {
    settings.ghosts = !settings.ghosts;
    changed();
}

void GameSettings::restoredefaults() {
    // Only the controls go back to their defaults.
    const menus::Settings kept = settings;
    // Every field outside the controls has to be copied back below; a new one left out would be
    // reset along with them.
    settings = menus::Settings::defaults();
    settings.fullscreen = kept.fullscreen;
    settings.vsync = kept.vsync;
    settings.frameRate = kept.frameRate;
    settings.cameraShake = kept.cameraShake;
    settings.ghosts = kept.ghosts;
    settings.window = kept.window;
    settings.server = kept.server;
    changed();
}

// ---- the controls screen

namespace {
// Names at most two controls to fit a button: the default gamepad list for accelerate reads "RT /
// A", with its third entry not shown.
std::string listName(const std::vector<std::string>& controls) {
    std::string s;
    for (std::size_t i = 0; i < controls.size() && i < 2; ++i)
        s += (i ? " / " : "") + menus::shownControl(controls[i]);
    return s;
}
}  // namespace

// The button lists are indexed by action, and slot counts only for keys. A list shorter than the
// actions gives null, which refresh() skips.
engine::Button* ControlsMenu::buttonFor(int action, bool pad, int slot) const {
    const auto& list = pad ? padButtons : slot == 0 ? keyButtons : secondKeyButtons;
    return action < static_cast<int>(list.size()) ? list[action] : nullptr;
}

// Redraws every label from the settings and the waiting state, and runs on each update, so a
// change made elsewhere shows up too.
void ControlsMenu::refresh() {
    auto* g = GameSettings::find(game());
    if (!g) return;
    const auto& s = g->settings;
    const auto clashes = menus::clashes(s);
    auto clashing = [&](const std::vector<std::string>& controls) {
        for (const auto& c : clashes)
            for (const auto& control : controls)
                if (c.control == control) return true;
        return false;
    };
    int index = 0;
    for (int a = 0; a < menus::kActionCount; ++a) {
        const auto& c = s.controls[a];
        for (int slot = 0; slot < 3; ++slot, ++index) {
            const bool pad = slot == 2;
            engine::Button* b = buttonFor(a, pad, pad ? 0 : slot);
            if (!b) continue;
            // Remembers the button's own colour the first time round, before any clash colour is
            // put on it; taken later, the clash colour could become the resting one. index
            // advances even past a missing button, so it stays a * 3 + slot.
            if (static_cast<int>(restColors_.size()) <= index)
                restColors_.resize(index + 1, b->color);
            const bool waiting =
                waiting_ == a && waitingPad_ == pad && (pad || waitingSlot_ == slot);
            std::vector<std::string> shown;
            if (pad)
                shown = c.pad;
            else if (slot < static_cast<int>(c.keys.size()))
                shown = {c.keys[slot]};
            b->label = waiting         ? "..."
                       : pad           ? listName(shown)
                       : shown.empty() ? "--"
                                       : listName(shown);
            // For the gamepad this tests the whole list, so a clash on a control the label has no
            // room for still colours the button.
            b->color = clashing(shown) ? clashColor : restColors_[index];
        }
    }
    const std::string clash = menus::clashText(s);
    if (prompt) {
        if (waiting_ >= 0)
            prompt->text = waitingPad_
                               ? std::string("PRESS A GAMEPAD BUTTON  (ESCAPE CANCELS)")
                               : std::string("PRESS A KEY  (DELETE CLEARS, ESCAPE CANCELS)");
        else
            prompt->text = clash.empty() ? std::string("CHOOSE A CONTROL TO CHANGE IT") : clash;
    }
    if (clashNotice) clashNotice->text = clash.empty() ? std::string() : "CONTROLS: " + clash;
    if (fullscreenButton)
        fullscreenButton->label = s.fullscreen ? "FULLSCREEN : ON" : "FULLSCREEN : OFF";
    if (vsyncButton) vsyncButton->label = s.vsync ? "VSYNC : ON" : "VSYNC : OFF";
    if (frameRateButton)
        frameRateButton->label = s.frameRate ? "FRAME RATE (F3) : ON" : "FRAME RATE (F3) : OFF";
    if (ghostsButton) ghostsButton->label = s.ghosts ? "GHOST : ON" : "GHOST : OFF";
}

void ControlsMenu::update() {
    refresh();
}

// The capture callback holds this object's pointer, so it must be withdrawn before the menu goes.
void ControlsMenu::onDestroy() {
    if (waiting_ >= 0) game().input().captureNextControl(nullptr);
}

void ControlsMenu::open() {
    if (panel) panel->setActive(true);
    if (settingsPanel) settingsPanel->setActive(false);
    if (settingsBackButton) settingsBackButton->setActive(false);
    waiting_ = -1;
    refresh();
}

void ControlsMenu::close() {
    if (waiting_ >= 0) return;  // the key that closes is the one being waited for
    game().input().captureNextControl(nullptr);
    if (panel) panel->setActive(false);
    if (settingsPanel) settingsPanel->setActive(true);
    if (settingsBackButton) settingsBackButton->setActive(true);
}

void ControlsMenu::restore() {
    if (auto* g = GameSettings::find(game())) g->restoredefaults();
    refresh();
}

void ControlsMenu::togglefullscreen() {
    if (auto* g = GameSettings::find(game())) g->togglefullscreen();
    refresh();
}

void ControlsMenu::togglevsync() {
    if (auto* g = GameSettings::find(game())) g->togglevsync();
    refresh();
}

void ControlsMenu::toggleframerate() {
    if (auto* g = GameSettings::find(game())) g->toggleframerate();
    refresh();
}

void ControlsMenu::toggleghosts() {
    if (auto* g = GameSettings::find(game())) g->toggleghosts();
    refresh();
}

// Starts waiting for one control, and the refresh shows "..." on its button meanwhile. Whatever
// arrives ends the wait: a control from the other device changes nothing, and the player has to
// choose the button again.
void ControlsMenu::rebind(int action, bool pad, int slot) {
    waiting_ = action;
    waitingPad_ = pad;
    waitingSlot_ = pad ? 0 : slot;
    refresh();
    game().input().captureNextControl([this](const std::string& control) {
        const bool isPad = control.rfind("pad:", 0) == 0;
        auto* g = GameSettings::find(game());
        // Escape cancels for both devices, so this screen cannot bind it; only restoring the
        // defaults puts it back. "pad:B" cancels just a wait for a key, and stays bindable when a
        // gamepad button is wanted.
        const bool cancel = control == "Escape" || (!waitingPad_ && control == "pad:B");
        // Copied before waiting_ is cleared, because the clear below has to happen on every path
        // and the binding still needs the action.
        const auto action = static_cast<menus::Action>(waiting_);
        waiting_ = -1;
        if (g && !waitingPad_ && control == "Delete") {
            // Saves only if a key was really removed; Delete on an empty slot or on an action's
            // last key just ends the wait.
            if (menus::clearKey(g->settings, action, waitingSlot_)) g->changed();
        } else if (g && !cancel && isPad == waitingPad_) {
            menus::bindControl(g->settings, action, waitingPad_, waitingSlot_, control);
            g->changed();
        }
        refresh();
    });
}

void registerSettingsTypes(engine::TypeRegistry& types) {
    types.add<GameSettings>("gamesettings").op("togglefullscreen", &GameSettings::togglefullscreen);
    using C = ControlsMenu;
    auto b = types.add<C>("controlsmenu");
    // Makes a field reader for a list of buttons, one for each of the three lists. The order in
    // the scene data matters, since position is the action number.
    auto buttons = [](std::vector<engine::Button*> C::*m) {
        return [m](C& c, const nlohmann::json& j, engine::LoadContext& ctx) {
            menus::readObjects(c.*m, j, ctx);
        };
    };
    b.field("panel", &C::panel)
        .field("settingspanel", &C::settingsPanel)
        .field("settingsback", &C::settingsBackButton)
        .field("keybuttons", buttons(&C::keyButtons))
        .field("secondkeybuttons", buttons(&C::secondKeyButtons))
        .field("padbuttons", buttons(&C::padButtons))
        .field("prompt", &C::prompt)
        .field("clashnotice", &C::clashNotice)
        .field("fullscreenb", &C::fullscreenButton)
        .field("vsyncb", &C::vsyncButton)
        .field("frameRateb", &C::frameRateButton)
        .field("ghostsb", &C::ghostsButton)
        .field("clashcolor", &C::clashColor)
        .op("open", &C::open)
        .op("close", &C::close)
        .op("restore", &C::restore)
        .op("togglefullscreen", &C::togglefullscreen)
        .op("togglevsync", &C::togglevsync)
        .op("toggleframerate", &C::toggleframerate)
        .op("toggleghosts", &C::toggleghosts);
    // Gives each action three ops, such as "rebindbrakekey", "rebindbrakekey2" and
    // "rebindbrakepad". The lambdas copy a, as they run long after the loop has ended.
    for (int a = 0; a < menus::kActionCount; ++a) {
        std::string n = menus::actionName(static_cast<menus::Action>(a));
        b.op("rebind" + n + "key", std::function<void(C&)>([a](C& c) { c.rebind(a, false, 0); }));
        b.op("rebind" + n + "key2", std::function<void(C&)>([a](C& c) { c.rebind(a, false, 1); }));
        b.op("rebind" + n + "pad", std::function<void(C&)>([a](C& c) { c.rebind(a, true); }));
    }
}
