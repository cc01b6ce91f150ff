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
#include "online/online_race.h"
#include "save/save_manager.h"
#include "save/savefile.h"

namespace {

struct LineText {
    const char* suffix;  // after "+" and the bonus
    const char* full;    // at the top level
    int perStep;         // bonus = perStep * (N + 1) percent at level N
};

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
    return 30 * level + 30;
}

// The limit below which a volume counts as off, decibels.
constexpr float kOffBelowDb = -49.f;

void show(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}

std::string timesText(std::span<const float> times) {
    std::string s;
    for (float t : times) s += (s.empty() ? "" : " ") + numfmt::raceTime(t);
    return s;
}

}  // namespace

AudioManager* MainMenu::audio() const {
    return dj ? dj->get<AudioManager>() : nullptr;
}
SaveManager* MainMenu::saver() const {
    return save ? save->get<SaveManager>() : nullptr;
}
save::Progress MainMenu::progress() const {
    return {coins, currentname, bought};
}

void MainMenu::click() const {
    if (auto* a = audio()) a->clicksound();
}

void MainMenu::mainscreen(bool on) {
    for (auto* o : {play, settings, shop, leaderboard, gamename}) show(o, on);
    for (auto* o : mainextras) show(o, on);
}

void MainMenu::start() {
    auto& scene = game().scene();
    destination = save::savepath(game().files().dataFolder());
    save = scene.find(names::kSavemanObject);
    dj = scene.find(names::kAudiomanObject);
    if (!adman) adman = scene.find(names::kAdmanagerObject);
    if (auto* a = audio(); a && a->music && a->music->clip() != a->intromusic) {
        a->playintro();
    }
    issettings = false;
    game().time().timeScale = 1;
    mainscreen(true);
    for (auto* o : {notebook, back, notebook2, nameslist}) show(o, false);
    if (notice) notice->text.clear();
    game().log().line("game launched");
    checksave();
    if (playercoins) playercoins->text = std::to_string(coins);
    if (openon == "store")
        store();
    else if (openon == "settings")
        settingscreen();
}

void MainMenu::checksave() {
    destination = save::savepath(game().files().dataFolder());
    auto& log = game().log();
    save::ReadResult read;
    if (save::saveexists(destination)) {
        read = save::readsavefile(destination);
        if (!read.record) {
            // A file that holds no record must not stop the game for ever: it
            // is kept aside whole and the player starts afresh, as on a first launch.
            log.line("mastermaestro: " + read.error);
            auto* s = saver();
            auto kept = s ? s->keepunreadable() : std::nullopt;
            if (!kept) {
                if (notice)
                    notice->text = "YOUR SAVE FILE CANNOT BE READ; PROGRESS IS NOT SAVED THIS TIME";
                return;
            }
            if (notice)
                notice->text = "OLD SAVE COULD NOT BE READ: KEPT AS " + kept->filename().string();
        }
    }
    if (!read.record) {
        currentname = "TIB";
        namesave();
        return;
    }
    data = std::move(*read.record);
    coins = data.coins;
    currentname = data.name.value_or("");
    bought = data.upgrades;
    if (sound) sound->setValue(data.sound);
    if (music) music->setValue(data.music);
    if (auto times = data.scoreb()) score.assign(times->begin(), times->end());
    log.line(timesText(score));
    auto& mixer = game().sound().mixer();
    mixer.setFloat("sfxvol", data.sound);
    mixer.setFloat("musicvol", data.music);
    log.line(currentname);
    log.line(std::to_string(coins));
    if (auto* s = saver())
        s->saveload(progress(), {music ? music->value : 0.f, sound ? sound->value : 0.f}, score);
}

void MainMenu::update() {
    watchad();
    if (confirming) {
        // Held by a finger, the mouse or Enter on the focused button alike.
        held = savebutton && savebutton->pressed() ? held + game().time().unscaledDeltaTime : 0;
        if (held >= kConfirmSeconds) {
            confirming = false;
            held = 0;
            namesave();
        }
    }
    if (issettings) {
        auto& mixer = game().sound().mixer();
        if (music) {
            bool off = music->value < kOffBelowDb;
            show(musicoffb, off);
            show(musiconb, !off);
            mixer.setFloat("musicvol", music->value);
        }
        if (sound) {
            bool off = sound->value < kOffBelowDb;
            show(soundoffb, off);
            show(soundonb, !off);
            mixer.setFloat("sfxvol", sound->value);
        }
    }
    if (playercoins) playercoins->text = std::to_string(coins);
    if (OnlineRace::instance) {
        if (namefield) namefield->text = OnlineRace::instance->username;
        if (namefield && !namefield->text.empty() && savebutton) savebutton->interactable = true;
        if (signedin)
            signedin->text = OnlineRace::instance->username.empty()
                                 ? std::string("NOT SIGNED IN")
                                 : OnlineRace::instance->username;
    }
}

void MainMenu::watchad() {
    auto* ads = adman ? adman->get<AdManager>() : nullptr;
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
    issettings = true;
    show(notebook2, true);
    show(back, true);
    show(notebook, false);
    mainscreen(false);
    show(nameslist, false);
    if (!save::saveexists(destination)) return;
    auto read = save::readsavefile(destination);
    if (!read.record) {
        game().log().line("mastermaestro: " + read.error);
        return;
    }
    data = std::move(*read.record);
    if (sound) sound->setValue(data.sound);
    if (music) music->setValue(data.music);
    game().log().line(numfmt::messageNumber(data.sound));
    game().log().line(numfmt::messageNumber(data.music));
}

void MainMenu::backward() {
    click();
    confirming = false;
    show(notebook, false);
    show(back, false);
    show(nameslist, false);
    mainscreen(true);
    auto* s = saver();
    if (issettings && s) s->settingsback(music ? music->value : 0.f, sound ? sound->value : 0.f);
    if (s) s->buysave(progress());
    issettings = false;
    show(notebook2, false);
}

void MainMenu::namesave() {
    click();
    coins = 0;
    if (auto* s = saver()) s->namesave(0, currentname);
    for (auto* o : {nameslist, notebook, back}) show(o, false);
    mainscreen(true);
    issettings = false;
    show(notebook2, false);
}

namespace {
constexpr const char* kStartOverWarning = "COINS, UPGRADES AND BEST TIMES START AGAIN FROM ZERO";
}

void MainMenu::namepanel() {
    click();
    show(nameslist, true);
    mainscreen(false);
    confirming = false;
    held = 0;
    if (savebutton) savebutton->label = "START OVER";
    if (nameswarn) nameswarn->text = kStartOverWarning;
    // One Enter must never wipe a player's progress: the safe choice has the focus.
    if (namecancel) game().input().setFocus(namecancel);
}

void MainMenu::asknewsave() {
    click();
    if (!nameslist || !nameslist->activeInHierarchy() || confirming) return;
    confirming = true;
    held = 0;
    if (savebutton) savebutton->label = "HOLD TO WIPE";
    if (nameswarn) nameswarn->text = "HOLD START OVER FOR A SECOND TO WIPE ALL YOUR PROGRESS";
}

void MainMenu::leader() {
    click();
    if (OnlineRace::instance) OnlineRace::instance->showLeaderboards();
}

void MainMenu::credits() {
    game().scenes().load(game().scenes().sceneCount() - 2);
    click();
}

void MainMenu::rechecksave() {
    checksave();
}

void MainMenu::deletesave() {
    std::string error;
    if (!save::deletesavefile(save::savepath(game().files().dataFolder()), &error))
        game().log().line("mastermaestro: " + error);
}

void MainMenu::watchvideo() {
    click();
    if (auto* ads = adman ? adman->get<AdManager>() : nullptr) ads->onclickshowad();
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
        for (int k = 0; k < level && k < static_cast<int>(l.upgrade.size()); ++k)
            if (auto* img = l.upgrade[k] ? l.upgrade[k]->get<engine::Image>() : nullptr)
                img->color = yes;
        display(i, level);
    }
}

void MainMenu::store() {
    click();
    show(notebook, true);
    show(back, true);
    mainscreen(false);
    show(notebook2, false);
    show(nameslist, false);
    if (save::saveexists(destination)) {
        auto read = save::readsavefile(destination);
        if (read.record) {
            data = std::move(*read.record);
            coins = data.coins;
            currentname = data.name.value_or("");
            bought = data.upgrades;
        } else {
            game().log().line("mastermaestro: " + read.error);
        }
    }
    indicators();
}

void MainMenu::buy(int line) {
    click();
    Line& l = lines[line];
    const int level = bought[line];
    if (level >= Upgrades::kTop || coins - price(level) < 0) return;
    if (auto* a = audio()) a->powerupsound();
    if (level < static_cast<int>(l.upgrade.size()) && l.upgrade[level])
        if (auto* img = l.upgrade[level]->get<engine::Image>()) img->color = yes;
    display(line, level + 1);
    coins -= price(level);
    bought[line] = level + 1;
    if (auto* s = saver()) s->buysave(progress());
}

void registerMainMenuType(engine::TypeRegistry& types) {
    using M = MainMenu;
    auto b = types.add<M>("mastermaestro");
    b.field("play", &M::play)
        .field("settings", &M::settings)
        .field("shop", &M::shop)
        .field("leaderboard", &M::leaderboard)
        .field("back", &M::back)
        .field("gamename", &M::gamename)
        .field("notebook", &M::notebook)
        .field("notebook2", &M::notebook2)
        .field("soundonb", &M::soundonb)
        .field("soundoffb", &M::soundoffb)
        .field("musiconb", &M::musiconb)
        .field("musicoffb", &M::musicoffb)
        .field("nameslist", &M::nameslist)
        .field("namefield", &M::namefield)
        .field("playercoins", &M::playercoins);
    for (int i = 0; i < save::Upgrades::kLineCount; ++i) {
        std::string p = save::Upgrades::kNames[i];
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
    b.field("sound", &M::sound)
        .field("music", &M::music)
        .field("yes", &M::yes)
        .field("adman", &M::adman)
        .field("savebutton", &M::savebutton)
        .field("namecancel", &M::namecancel)
        .field("nameswarn", &M::nameswarn)
        .field("mainextras",
               [](M& m, const nlohmann::json& j, engine::LoadContext& ctx) {
                   menus::readObjects(m.mainextras, j, ctx);
               })
        .field("signedin", &M::signedin)
        .field("notice", &M::notice)
        .field("openon", &M::openon)
        .op("startgame", &M::startgame)
        .op("settingscreen", &M::settingscreen)
        .op("store", &M::store)
        .op("leader", &M::leader)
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
        .op("namepanel", &M::namepanel)
        .op("asknewsave", &M::asknewsave)
        .op("watchvideo", &M::watchvideo)
        .op("quitgame", &M::quitgame);
}
