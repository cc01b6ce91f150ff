#include "menus/level_select.h"

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "menus/menufields.h"
#include "online/online_race.h"
#include "save/savefile.h"

OnlineRace* LevelSelect::online() const {
    return ps ? ps->get<OnlineRace>() : nullptr;
}

const medals::Times* LevelSelect::medalsOf(int level) const {
    return level >= 1 && level <= static_cast<int>(medals_.size())
               ? &medals_[static_cast<size_t>(level - 1)]
               : nullptr;
}

void LevelSelect::click() const {
    if (auto* a = dj ? dj->get<AudioManager>() : nullptr) a->clicksound();
}

void LevelSelect::start() {
    auto& scene = game().scene();
    destination = save::savepath(game().files().dataFolder());
    ps = scene.find(names::kPsObject);
    adman = scene.find(names::kAdmanagerObject);
    if (c3) c3->setActive(false);
    dj = scene.find(names::kAudiomanObject);
    levelselected = false;
    game().time().timeScale = 1;
    if (canvas2) canvas2->setActive(false);
    if (canvas1) canvas1->setActive(true);
    if (searching) searching->text.clear();
    if (save::saveexists(destination)) {
        auto read = save::readsavefile(destination);
        if (!read.record) {
            game().log().line("levelmaestro: " + read.error);
        } else if (auto times = read.record->scoreb()) {
            score.assign(times->begin(), times->end());
            std::string line;
            for (float t : score) line += (line.empty() ? "" : " ") + numfmt::raceTime(t);
            game().log().line(line);
        }
    }
    std::string noMedals;
    medals_ = medals::load(game().files().assetFolder(), noMedals);
    if (medals_.empty()) game().log().line("levelmaestro: no medals: " + noMedals);
    for (std::size_t i = 0; i < times.size() && i < score.size(); ++i) {
        if (!times[i]) continue;
        const auto* m = medalsOf(static_cast<int>(i) + 1);
        times[i]->text = m ? medals::shortline(score[i], *m)
                           : (score[i] > 0 ? numfmt::raceTime(score[i]) : std::string("--"));
    }
}

void LevelSelect::update() {
    // The marks follow the mode, which lives in ps and so carries over visits.
    if (auto* p = online()) {
        if (singlemark) singlemark->setActive(p->single);
        if (multimark) multimark->setActive(!p->single);
    }
}

void LevelSelect::loadlist(int level) {
    click();
    if (canvas2) canvas2->setActive(true);
    if (canvas1) canvas1->setActive(false);
    levelselected = true;
    if (levelnum) levelnum->text = "LEVEL " + std::to_string(level);
    levelload = level;
    float best = level >= 1 && level <= static_cast<int>(score.size()) ? score[level - 1] : 0.f;
    if (scoret) scoret->text = "BEST TIME : " + numfmt::raceTime(best);
    if (medalt) {
        const auto* m = medalsOf(level);
        medalt->text = m ? medals::line(best, *m) : std::string();
    }
    if (level >= 1 && level <= static_cast<int>(levels.size()) && levels[level - 1])
        game().log().line(levels[level - 1]->tag());
}

void LevelSelect::singleplayer() {
    if (auto* p = online()) p->single = true;
}

void LevelSelect::multiplayer() {
    if (auto* p = online()) p->single = false;
}

void LevelSelect::back() {
    click();
    if (!levelselected) {
        game().scenes().load(names::kMainMenuIndex);
        return;
    }
    if (canvas2) canvas2->setActive(false);
    if (canvas1) canvas1->setActive(true);
    levelselected = false;
}

void LevelSelect::launchlevel() {
    click();
    if (auto* ads = adman ? adman->get<AdManager>() : nullptr) ads->hidebanner();
    auto* p = online();
    if (!p) return;
    if (p->single) {
        p->launchSingle(levelload);
        return;
    }
    if (levelload >= 1 && levelload <= names::kLevelCount) {
        p->createQuickGame(levelload);
        // A refused request leaves the platform's reason on its waiting-room screen.
        if (searching)
            searching->text = game().services().roomError().empty() ? kSearching : kUnavailable;
    }
}

void registerLevelSelectType(engine::TypeRegistry& types) {
    using L = LevelSelect;
    auto b = types.add<L>("levelmaestro");
    b.field("starimg", &L::starimg)
        .field("canvas1", &L::canvas1)
        .field("canvas2", &L::canvas2)
        .field("levels", [](L& l, const nlohmann::json& j,
                            engine::LoadContext& ctx) { menus::readObjects(l.levels, j, ctx); })
        .field("unlocked", &L::unlocked)
        .field("levelnum", &L::levelnum)
        .field("scoret", &L::scoret)
        .field("c3", &L::c3)
        .field("times", [](L& l, const nlohmann::json& j,
                           engine::LoadContext& ctx) { menus::readObjects(l.times, j, ctx); })
        .field("singlemark", &L::singlemark)
        .field("multimark", &L::multimark)
        .field("searching", &L::searching)
        .field("medalt", &L::medalt)
        .op("singleplayer", &L::singleplayer)
        .op("multiplayer", &L::multiplayer)
        .op("back", &L::back)
        .op("launchlevel", &L::launchlevel);
    // The level buttons pass their number: "loadlist1" ... "loadlist20".
    for (int n = 1; n <= names::kLevelCount; ++n)
        b.op("loadlist" + std::to_string(n), std::function<void(L&)>([n](L& l) { l.loadlist(n); }));
}
