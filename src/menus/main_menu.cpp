/*
 * Drives the title menu through button operations bound by name at the bottom, with start and
 * update as the engine's entry points. The coins, the name and the bought steps are working
 * copies: checksave and store fill them from the save file, while buy and backward hand them back
 * to the save manager. Start has to find the manager objects before it runs checksave, because a
 * fresh save is written through them. Two flags carry state between the operations and update:
 * settingsOpen makes it follow the volume sliders, and confirming makes it time the hold that
 * wipes progress.
 */
#include "menus/main_menu.h"

#include <span>

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/audio_source.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "engine/sound/sound.h"
#include "menus/menufields.h"
#include "menus/my_levels.h"
#include "online/online_race.h"
#include "save/save_manager.h"
#include "save/savefile.h"

namespace {

// The bonus text is built as "+", then perStep * (N + 1), then the suffix. Friction at level 2
// gives 20 * 3, so "+60% Tires Friction"; the siren at the same level gives "+3% siren time".
struct LineText {
    const char* suffix;  // after "+" and the bonus
    const char* full;    // at the top level
    int perStep;         // bonus = perStep * (N + 1) percent at level N
};

// Rows are in line order: the index is the same one used for lines, bought and Upgrades::kNames,
// so a row cannot be moved alone.
constexpr LineText kLineTexts[save::Upgrades::kLineCount] = {
    {"% Tires Friction", "+100% Tires Friction", 20},
    {"% Balance Control", "+100% Balance Control", 20},
    {"% siren time", "+5% siren time", 1},
    {"% Engine Torque", "+100% Engine Torque", 20},
    {"% Max Speed", "+100% Max Speed", 20},
    {"% Suspension Frequency", "+100% Suspension Frequency", 20},
};

// The coins a step from level L to L + 1 costs.
constexpr int price(int level) {
    // Steps cost 30, 60, 90 and so on from level 0, so the first three of a line cost 180 coins
    // together.
    return 30 * level + 30;
}

// The limit below which a volume counts as off, decibels.
constexpr float kOffBelowDb = AudioManager::kOffBelowDb;

// Accepts null, so the screens can pass widgets that a scene leaves out without testing each one.
void show(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

// Joins the times with single spaces for the log; the separator is skipped while the string is
// empty, so nothing leads the line.
std::string timesText(std::span<const float> times) {
    std::string s;
    for (float t : times) s += (s.empty() ? "" : " ") + numfmt::raceTime(t);
    return s;
}

}  // namespace

// Looks the component up again at each call; the result can be null when the scene has no audio
// object, so callers test it.
AudioManager* MainMenu::audio() const {
    return audioObject ? audioObject->get<AudioManager>() : nullptr;
}
SaveManager* MainMenu::saver() const {
    return saveObject ? saveObject->get<SaveManager>() : nullptr;
}
// Bundles the current working copies, so coins, name and bought must be up to date before the
// result goes to a save call.
save::Progress MainMenu::progress() const {
    return {coins, playerName, bought};
}

void MainMenu::click() const {
    if (auto* a = audio()) a->playClick();
}

// Shows or hides the main screen's widgets as one group. It leaves the panels alone, so the caller
// switches those itself.
void MainMenu::mainscreen(bool on) {
    for (auto* o : {playButton, settingsButton, storeButton, leaderboardButton, title}) show(o, on);
    for (auto* o : mainExtras) show(o, on);
}

void MainMenu::start() {
    auto& scene = game().scene();
    savePath = save::savepath(game().files().dataFolder());
    saveObject = scene.find(names::kSaveManagerObject);
    audioObject = scene.find(names::kAudioManagerObject);
    if (!adObject) adObject = scene.find(names::kAdManagerObject);
    // The clip is compared first so that menu music that is already set on the source is not
    // started over when the menu opens.
    if (auto* a = audio(); a && a->musicSource && a->musicSource->clip() != a->menuMusic) {
        a->playMenuMusic();
    }
    settingsOpen = false;
    // Time scale is shared by the whole game, so a scene that was left slowed or paused must not
    // carry that into the menu.
    game().time().timeScale = 1;
    mainscreen(true);
    for (auto* o : {storePanel, backButton, settingsPanel, namePanel}) show(o, false);
    if (saveNotice) saveNotice->text.clear();
    game().log().line("game launched");
    // Has to come after the object lookups and before openOn is handled: on a fresh start it goes
    // through namesave, which closes the panels and would undo a sub-screen opened earlier.
    checksave();
    if (coinsText) coinsText->text = std::to_string(coins);
    if (openOn == "store")
        store();
    else if (openOn == "settings")
        settingscreen();
}

// Ends in one of three ways: a readable record is loaded and passed to the save manager, a missing
// or set-aside file leads to a fresh save, and an unreadable file that could not be set aside
// stops the work early.
void MainMenu::checksave() {
    savePath = save::savepath(game().files().dataFolder());
    auto& log = game().log();
    save::ReadResult read;
    if (save::saveexists(savePath)) {
        read = save::readsavefile(savePath);
        if (!read.record) {
            // A file that holds no record must not stop the game for ever: it
            // is kept aside whole and the player starts afresh, as on a first launch.
            log.line("mastermaestro: " + read.error);
            auto* s = saver();
            auto kept = s ? s->keepUnreadable() : std::nullopt;
            // Without a save manager, or when keeping the file fails, return here so that the
            // fresh start below does not run while the unreadable file is still in place.
            if (!kept) {
                if (saveNotice)
                    saveNotice->text =
                        "YOUR SAVE FILE CANNOT BE READ; PROGRESS IS NOT SAVED THIS TIME";
                return;
            }
            if (saveNotice)
                saveNotice->text =
                    "OLD SAVE COULD NOT BE READ: KEPT AS " + kept->filename().string();
        }
    }
    // Reached without a record in two cases: there was no file, or the unreadable one has just
    // been set aside.
    if (!read.record) {
        // The name must be set before namesave, which writes whatever playerName holds.
        playerName = "TIB";
        namesave();
        return;
    }
    record = std::move(*read.record);
    coins = record.coins;
    playerName = record.name.value_or("");
    bought = record.upgrades;
    if (effectsVolume) effectsVolume->setValue(record.sound);
    if (musicVolume) musicVolume->setValue(record.music);
    // If the record yields no times, the list keeps what it held, which is all zeros after
    // construction.
    if (auto times = record.bestTimes()) bestTimes.assign(times->begin(), times->end());
    log.line(timesText(bestTimes));
    // Applied from the record rather than the sliders, so the saved volumes take effect even in a
    // menu that has no sliders.
    AudioManager::setVolumes(game().sound().mixer(), record.music, record.sound);
    log.line(playerName);
    log.line(std::to_string(coins));
    // The volumes passed here are read from the sliders, so this must follow the setValue calls
    // above.
    if (auto* s = saver())
        s->saveAll(
            progress(),
            {musicVolume ? musicVolume->value : 0.f, effectsVolume ? effectsVolume->value : 0.f},
            bestTimes);
}

void MainMenu::update() {
    // Runs before the coin text is refreshed below, so a video's bonus shows in the same frame.
    watchad();
    // Unscaled time keeps the hold in real seconds whatever the time scale. Letting go puts the
    // count back to 0, so two holds of 0.6 seconds do not add up to the one second needed.
    if (confirming) {
        // Held by a finger, the mouse or Enter on the focused button alike.
        heldSeconds = startOverButton && startOverButton->pressed()
                          ? heldSeconds + game().time().unscaledDeltaTime
                          : 0;
        if (heldSeconds >= kConfirmSeconds) {
            // Cleared before the wipe so that holding on does not trigger it again in the next
            // frame.
            confirming = false;
            heldSeconds = 0;
            namesave();
        }
    }
    if (settingsOpen) {
        auto& mixer = game().sound().mixer();
        // A slider that reads OFF silences its group (its lowest value alone is still -50 dB).
        float musicDb = 0, effectsDb = 0;
        // Start from the mixer's present levels: setVolumes takes both values, and a group whose
        // slider is missing should keep its own.
        mixer.getFloat("musicvol", musicDb);
        mixer.getFloat("sfxvol", effectsDb);
        if (musicVolume) {
            bool off = musicVolume->value < kOffBelowDb;
            show(musicOffIcon, off);
            show(musicOnIcon, !off);
            musicDb = musicVolume->value;
        }
        if (effectsVolume) {
            bool off = effectsVolume->value < kOffBelowDb;
            show(effectsOffIcon, off);
            show(effectsOnIcon, !off);
            effectsDb = effectsVolume->value;
        }
        if (musicVolume || effectsVolume) AudioManager::setVolumes(mixer, musicDb, effectsDb);
    }
    if (coinsText) coinsText->text = std::to_string(coins);
    if (OnlineRace::instance) {
        if (nameText) nameText->text = OnlineRace::instance->username;
        if (nameText && !nameText->text.empty() && startOverButton)
            startOverButton->interactable = true;
        if (signedInText)
            signedInText->text = OnlineRace::instance->username.empty()
                                     ? std::string("NOT SIGNED IN")
                                     : OnlineRace::instance->username;
    }
}

void MainMenu::watchad() {
    auto* ads = adObject ? adObject->get<AdManager>() : nullptr;
    // The rewarded flag is the signal from the ad side. Clearing it below makes one reward pay its
    // 5 coins once, although this runs at each update.
    if (!ads || !ads->rewarded) return;
    game().time().timeScale = 1;
    ads->rewarded = false;
    coins += 5;
}

void MainMenu::startgame() {
    click();
    game().scenes().load(names::kLevelSelectIndex);
    game().log().line("start pressed");
}

void MainMenu::settingscreen() {
    click();
    settingsOpen = true;
    show(settingsPanel, true);
    show(backButton, true);
    show(storePanel, false);
    mainscreen(false);
    show(namePanel, false);
    // With no file, or one that cannot be read, the screen still opens and the sliders stay where
    // they are.
    if (!save::saveexists(savePath)) return;
    auto read = save::readsavefile(savePath);
    if (!read.record) {
        game().log().line("mastermaestro: " + read.error);
        return;
    }
    record = std::move(*read.record);
    if (effectsVolume) effectsVolume->setValue(record.sound);
    if (musicVolume) musicVolume->setValue(record.music);
    game().log().line(numfmt::messageNumber(record.sound));
    game().log().line(numfmt::messageNumber(record.music));
}

// Shared way back from the sub-screens. Progress is saved whichever one was open, but volumes only
// when it was the settings.
void MainMenu::backward() {
    click();
    confirming = false;
    show(storePanel, false);
    show(backButton, false);
    show(namePanel, false);
    mainscreen(true);
    auto* s = saver();
    // Tests settingsOpen, so the flag may be cleared only after this; clearing it earlier would
    // drop the player's volume changes.
    if (settingsOpen && s)
        s->saveVolumes(musicVolume ? musicVolume->value : 0.f,
                       effectsVolume ? effectsVolume->value : 0.f);
    if (s) s->saveProgress(progress());
    settingsOpen = false;
    show(settingsPanel, false);
}

// Writes a fresh save under the current name with no coins, then returns to the main screen. It
// serves both a first launch, from checksave, and the finished START OVER hold, from update.
void MainMenu::namesave() {
    click();
    coins = 0;
    if (auto* s = saver()) s->saveFresh(0, playerName);
    for (auto* o : {namePanel, storePanel, backButton}) show(o, false);
    mainscreen(true);
    settingsOpen = false;
    show(settingsPanel, false);
}

namespace {
constexpr const char* kStartOverWarning = "COINS, UPGRADES AND BEST TIMES START AGAIN FROM ZERO";
}

void MainMenu::namepanel() {
    click();
    show(namePanel, true);
    mainscreen(false);
    // Dropping any earlier confirmation means a reopened panel asks for the first press again
    // before a hold counts.
    confirming = false;
    heldSeconds = 0;
    if (startOverButton) startOverButton->label = "START OVER";
    if (startOverWarning) startOverWarning->text = kStartOverWarning;
    // One Enter must never wipe a player's progress: the safe choice has the focus.
    if (nameCancelButton) game().input().setFocus(nameCancelButton);
}

void MainMenu::asknewsave() {
    click();
    // Ignored while the panel is hidden, so the wipe cannot be armed unseen, and while already
    // confirming, so a repeated press does not set the count back to 0.
    if (!namePanel || !namePanel->activeInHierarchy() || confirming) return;
    confirming = true;
    heldSeconds = 0;
    if (startOverButton) startOverButton->label = "HOLD TO WIPE";
    if (startOverWarning)
        startOverWarning->text = "HOLD START OVER FOR A SECOND TO WIPE ALL YOUR PROGRESS";
}

void MainMenu::leader() {
    click();
    if (OnlineRace::instance) OnlineRace::instance->showLeaderboards();
}

void MainMenu::mylevels() {
    click();
    MyLevels::openFromMenu(game());
}

void MainMenu::credits() {
    // By name: levels played from files are added to the build list after it.
    game().scenes().load("credits");
    click();
}

void MainMenu::rechecksave() {
    checksave();
}

// Deletes the file alone: the values the menu holds in memory stay as they are, and a failure is
// just logged.
void MainMenu::deletesave() {
    std::string error;
    if (!save::deletesavefile(save::savepath(game().files().dataFolder()), &error))
        game().log().line("mastermaestro: " + error);
}

// Pays nothing itself; the coins come through watchad once the ad manager's rewarded flag is set.
void MainMenu::watchvideo() {
    click();
    if (auto* ads = adObject ? adObject->get<AdManager>() : nullptr) ads->showRewardedVideo();
}

void MainMenu::quitgame() {
    click();
    game().requestQuit();
}

// ---- the store

void MainMenu::display(int line, int level) {
    Line& l = lines[line];
    if (level >= Upgrades::kTop) {
        if (l.price) l.price->text = "MAX";
        if (l.description) l.description->text = kLineTexts[line].full;
    } else if (level >= 1) {
        if (l.price) l.price->text = std::to_string(price(level));
        if (l.description)
            l.description->text = "+" + std::to_string(kLineTexts[line].perStep * (level + 1)) +
                                  kLineTexts[line].suffix;
    }
}

void MainMenu::indicators() {
    for (int i = 0; i < Upgrades::kLineCount; ++i) {
        Line& l = lines[i];
        const int level = bought[i];
        if (level <= 0) continue;
        // Level n colours marks 0 to n - 1, bounded by the marks the scene really has.
        for (int k = 0; k < level && k < static_cast<int>(l.upgrade.size()); ++k)
            if (auto* img = l.upgrade[k] ? l.upgrade[k]->get<engine::Image>() : nullptr)
                img->color = boughtColor;
        display(i, level);
    }
}

void MainMenu::store() {
    click();
    setStoreNote("");
    show(storePanel, true);
    show(backButton, true);
    mainscreen(false);
    show(settingsPanel, false);
    show(namePanel, false);
    // Reads the file again so the store shows the saved coins and steps; if the read fails, the
    // values in memory stand and the store still opens.
    if (save::saveexists(savePath)) {
        auto read = save::readsavefile(savePath);
        if (read.record) {
            record = std::move(*read.record);
            coins = record.coins;
            playerName = record.name.value_or("");
            bought = record.upgrades;
        } else {
            game().log().line("mastermaestro: " + read.error);
        }
    }
    indicators();
}

// Buys the next step of a line. From level 0 with 100 coins it takes 30, leaves 70, colours mark
// 0, and the panel then shows "60" as the next price.
void MainMenu::buy(int line) {
    click();
    Line& l = lines[line];
    const int level = bought[line];
    if (level >= Upgrades::kTop) {
        setStoreNote("ALREADY AT THE TOP STEP");
        return;
    }
    // Having exactly the price is enough: at level 2 a step costs 90, so 90 coins buy it and leave
    // 0, while 89 are refused.
    if (coins - price(level) < 0) {
        setStoreNote("NOT ENOUGH COINS: THIS STEP COSTS " + std::to_string(price(level)) +
                     ", YOU HAVE " + std::to_string(coins));
        return;
    }
    setStoreNote("");
    if (auto* a = audio()) a->playUpgrade();
    // The old level is also the index of the new step's mark, since marks count from 0: with two
    // steps bought, mark 2 is next.
    if (level < static_cast<int>(l.upgrade.size()) && l.upgrade[level])
        if (auto* img = l.upgrade[level]->get<engine::Image>()) img->color = boughtColor;
    display(line, level + 1);
    coins -= price(level);
    bought[line] = level + 1;
    if (auto* s = saver()) s->saveProgress(progress());
}

void MainMenu::setStoreNote(const std::string& note) {
    if (storeNote) storeNote->text = note;
}

void MainMenu::togglemusic() {
    toggleVolume(musicVolume, musicBeforeOff, musicOnIcon, musicOffIcon);
}

void MainMenu::toggleeffects() {
    toggleVolume(effectsVolume, effectsBeforeOff, effectsOnIcon, effectsOffIcon);
}

// Flips one volume between silent and its earlier value. A slider at -10 is remembered in kept and
// drops to its minimum; the next press sets it back to -10.
void MainMenu::toggleVolume(engine::Slider* slider, float& kept, engine::GameObject* on,
                            engine::GameObject* off) {
    if (!slider) return;
    click();
    const bool wasOff = slider->value < kOffBelowDb;
    if (wasOff) {
        slider->setValue(kept < kOffBelowDb ? slider->maxValue : kept);
    } else {
        // Must be stored before the slider moves, or the minimum would be remembered instead.
        kept = slider->value;
        slider->setValue(slider->minValue);
    }
    // The switch shown now takes over the keyboard focus from the one hidden.
    engine::Input& input = game().input();
    engine::GameObject* from = wasOff ? off : on;
    engine::GameObject* to = wasOff ? on : off;
    // Worked out before the icons change, and focus moves only if it was on the hidden switch, so
    // a mouse click does not pull it away from another button.
    const bool focused = from && input.focused() && &input.focused()->object() == from;
    show(from, false);
    show(to, true);
    if (focused && to)
        if (auto* b = to->get<engine::Button>()) input.setFocus(b);
}

void registerMainMenuType(engine::TypeRegistry& types) {
    using M = MainMenu;
    // These strings are the names the loaded data uses for the type, its fields and its
    // operations. Members can be renamed freely, but changing a string breaks the data that uses
    // it.
    auto b = types.add<M>("mastermaestro");
    b.field("play", &M::playButton)
        .field("settings", &M::settingsButton)
        .field("shop", &M::storeButton)
        .field("leaderboard", &M::leaderboardButton)
        .field("back", &M::backButton)
        .field("gamename", &M::title)
        .field("notebook", &M::storePanel)
        .field("notebook2", &M::settingsPanel)
        .field("soundonb", &M::effectsOnIcon)
        .field("soundoffb", &M::effectsOffIcon)
        .field("musiconb", &M::musicOnIcon)
        .field("musicoffb", &M::musicOffIcon)
        .field("nameslist", &M::namePanel)
        .field("namefield", &M::nameText)
        .field("playercoins", &M::coinsText);
    for (int i = 0; i < save::Upgrades::kLineCount; ++i) {
        std::string p = save::Upgrades::kNames[i];
        // The index is captured by value because the reader is called after this loop has ended,
        // when a reference to i would dangle.
        b.field(p + "description", [i](M& m, const nlohmann::json& j, engine::LoadContext& ctx) {
            engine::readField(m.lines[i].description, j, ctx);
        });
        b.field(p + "price", [i](M& m, const nlohmann::json& j, engine::LoadContext& ctx) {
            engine::readField(m.lines[i].price, j, ctx);
        });
        b.field(p + "upgrade", [i](M& m, const nlohmann::json& j, engine::LoadContext& ctx) {
            menus::readObjects(m.lines[i].upgrade, j, ctx);
        });
    }
    b.field("sound", &M::effectsVolume)
        .field("music", &M::musicVolume)
        .field("yes", &M::boughtColor)
        .field("adman", &M::adObject)
        .field("savebutton", &M::startOverButton)
        .field("namecancel", &M::nameCancelButton)
        .field("nameswarn", &M::startOverWarning)
        .field("mainextras",
               [](M& m, const nlohmann::json& j, engine::LoadContext& ctx) {
                   menus::readObjects(m.mainExtras, j, ctx);
               })
        .field("signedin", &M::signedInText)
        .field("notice", &M::saveNotice)
        .field("storenote", &M::storeNote)
        .field("openon", &M::openOn)
        .op("startgame", &M::startgame)
        .op("settingscreen", &M::settingscreen)
        .op("store", &M::store)
        .op("leader", &M::leader)
        .op("mylevels", &M::mylevels)
        .op("backward", &M::backward)
        .op("namesave", &M::namesave)
        .op("credits", &M::credits)
        .op("checksave", &M::checksave)
        .op("rechecksave", &M::rechecksave)
        .op("deletesave", &M::deletesave)
        .op("watchad", &M::watchad)
        .op("buyenergy", &M::buyenergy)
        .op("buypins", &M::buypins)
        .op("buysiren", &M::buysiren)
        .op("buyengine", &M::buyengine)
        .op("buymaxspeed", &M::buymaxspeed)
        .op("buysuspension", &M::buysuspension)
        .op("togglemusic", &M::togglemusic)
        .op("toggleeffects", &M::toggleeffects)
        .op("namepanel", &M::namepanel)
        .op("asknewsave", &M::asknewsave)
        .op("watchvideo", &M::watchvideo)
        .op("quitgame", &M::quitgame);
}
