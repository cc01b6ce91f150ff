/*
 * Runs the level menu: a paged grid of levels, and a panel for the chosen one with its best time,
 * medals, ghost and race mode. start() reads the save file, the medals and the level count, then
 * showPage() fills the grid from them. loadlist() turns a grid button into a level and opens the
 * panel, and the panel's buttons act on chosenLevel. The race mode is kept in the online race
 * component and the page in a platform object, so both outlast a visit to this menu.
 */
#include "menus/level_select.h"

#include <algorithm>
#include <memory>

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "menus/ghost_picker.h"
#include "menus/menufields.h"
#include "online/level_list.h"
#include "online/online_race.h"
#include "replay/replay_desk.h"
#include "save/savefile.h"

// Null when start() found no such object or it lacks the component, so callers test it before use.
OnlineRace* LevelSelect::online() const {
    return onlineObject ? onlineObject->get<OnlineRace>() : nullptr;
}

// Levels count from 1 and the list from 0: level 1 reads entry 0. Past the list, or when no medals
// were loaded, the result is null and callers show the plain time or nothing.
const medals::Times* LevelSelect::medalsOf(int level) const {
    return level >= 1 && level <= static_cast<int>(medals_.size())
               ? &medals_[static_cast<size_t>(level - 1)]
               : nullptr;
}

void LevelSelect::click() const {
    if (auto* a = audioObject ? audioObject->get<AudioManager>() : nullptr) a->playClick();
}

// showPage() comes last because it needs the best times, medals, level count and remembered page
// set before it.
void LevelSelect::start() {
    auto& scene = game().scene();
    savePath = save::savepath(game().files().dataFolder());
    onlineObject = scene.find(names::kOnlineRaceObject);
    adObject = scene.find(names::kAdManagerObject);
    if (levelHint) levelHint->setActive(false);
    audioObject = scene.find(names::kAudioManagerObject);
    levelChosen = false;
    // The time scale may have been changed before this menu opened, so it is put back to normal
    // speed.
    game().time().timeScale = 1;
    if (levelPanel) levelPanel->setActive(false);
    if (levelList) levelList->setActive(true);
    if (searchingText) searchingText->text.clear();
    // No save file is a normal first start and logs nothing. A file that can't be read is logged,
    // and the menu opens all the same with bestTimes left as it was.
    if (save::saveexists(savePath)) {
        auto read = save::readsavefile(savePath);
        if (!read.record) {
            game().log().line("levelmaestro: " + read.error);
        } else if (auto saved = read.record->bestTimes()) {
            bestTimes.assign(saved->begin(), saved->end());
            std::string line;
            for (float t : bestTimes) line += (line.empty() ? "" : " ") + numfmt::raceTime(t);
            game().log().line(line);
        }
    }
    std::string noMedals;
    medals_ = medals::load(game().files().assetFolder(), noMedals);
    if (medals_.empty()) game().log().line("levelmaestro: no medals: " + noMedals);
    levelCount_ = online::levelCount(game().scenes());
    // Back from a race, on the page of its level.
    if (auto* last = game().platform<LastPage>()) page = last->page;
    showPage();
}

// Called after each change of page. It first brings the page into range, so callers may step past
// either end without checking.
void LevelSelect::showPage() {
    // At least 1, so the division below can't be by zero when the grid has no buttons.
    const int perPage = std::max(1, static_cast<int>(levelButtons.size()));
    // Rounds up so that a part-filled last page counts: 45 levels at 20 a page give (45 + 19) / 20
    // = 3 pages.
    const int pages = std::max(1, (levelCount_ + perPage - 1) / perPage);
    page = std::clamp(page, 0, pages - 1);
    for (int i = 0; i < perPage; ++i) {
        // Pages count from 0 and levels from 1: on page 1 with 20 buttons, the first button is
        // level 21.
        const int level = page * perPage + i + 1;
        const auto at = static_cast<std::size_t>(i);
        // On a part-filled last page the buttons past the last level are hidden.
        if (levelButtons[at]) levelButtons[at]->setActive(level <= levelCount_);
        if (at < levelNumbers.size() && levelNumbers[at])
            levelNumbers[at]->text = std::to_string(level);
        if (at >= levelTimes.size() || !levelTimes[at]) continue;
        // Past the twenty the save file keeps no time: "--".
        const float best = level <= static_cast<int>(bestTimes.size())
                               ? bestTimes[static_cast<std::size_t>(level - 1)]
                               : 0.f;
        // With medal times the label comes from the medals code, which is also given a best of 0
        // for a level with no time; otherwise it is the plain time or "--".
        const auto* m = medalsOf(level);
        levelTimes[at]->text = m ? medals::shortline(best, *m)
                                 : (best > 0 ? numfmt::raceTime(best) : std::string("--"));
    }
    if (prevPage) prevPage->setActive(page > 0);
    if (nextPage) nextPage->setActive(page + 1 < pages);
    // The object is made on the first visit and belongs to the game, so the page is still known
    // when this menu is loaded again after a race.
    if (!game().platform<LastPage>()) game().provide(std::make_unique<LastPage>());
    game().platform<LastPage>()->page = page;
}

void LevelSelect::prevpage() {
    click();
    // May reach -1 here; showPage() brings it back to 0.
    --page;
    showPage();
}

void LevelSelect::nextpage() {
    click();
    ++page;
    showPage();
}

void LevelSelect::update() {
    // The marks follow the mode, which lives in ps and so carries over visits.
    if (auto* p = online()) {
        if (singleMark) singleMark->setActive(p->single);
        if (multiMark) multiMark->setActive(!p->single);
    }
    // A top-ten ghost downloads and is checked over a few frames.
    if (levelChosen) showGhost();
}

// Runs on every frame while the panel is open and right after a level or ghost is picked. Texts
// are assigned only when they differ, so a frame with no news leaves them alone.
void LevelSelect::showGhost() {
    auto* picker = game().platform<GhostPicker>();
    auto* desk = game().platform<replay::Desk>();
    // With ghosts switched off the arrows are disabled, while the line still comes from the
    // picker, which then says that they are off.
    const bool on = picker && desk && desk->ghosts();
    for (engine::Button* b : {ghostPrevButton, ghostNextButton})
        if (b) b->interactable = on;
    if (!picker) return;
    if (ghostText) {
        std::string line = picker->line(chosenLevel);
        if (line != ghostText->text) ghostText->text = std::move(line);
    }
    if (ghostWhyText) {
        std::string why = picker->refusal(chosenLevel);
        if (why != ghostWhyText->text) ghostWhyText->text = std::move(why);
    }
}

void LevelSelect::ghostprev() {
    click();
    // The step wraps round at both ends, so neither arrow needs a limit here.
    if (auto* picker = game().platform<GhostPicker>()) picker->step(chosenLevel, -1);
    showGhost();
}

void LevelSelect::ghostnext() {
    click();
    if (auto* picker = game().platform<GhostPicker>()) picker->step(chosenLevel, +1);
    showGhost();
}

void LevelSelect::loadlist(int place) {
    click();
    // place counts from 1 on the page shown: page 2 with 20 buttons and place 3 gives level 43.
    const int level = page * std::max(1, static_cast<int>(levelButtons.size())) + place;
    // Checked before anything is switched, so a place with no level leaves the list open.
    if (level < 1 || level > levelCount_) return;
    if (levelPanel) levelPanel->setActive(true);
    if (levelList) levelList->setActive(false);
    levelChosen = true;
    if (levelTitle) levelTitle->text = "LEVEL " + std::to_string(level);
    chosenLevel = level;
    float best =
        level >= 1 && level <= static_cast<int>(bestTimes.size()) ? bestTimes[level - 1] : 0.f;
    // A level never finished has no time, not one of 0.00 seconds.
    if (bestTimeText)
        bestTimeText->text =
            "BEST TIME : " + (best > 0 ? numfmt::raceTime(best) : std::string("--"));
    if (medalText) {
        const auto* m = medalsOf(level);
        medalText->text = m ? medals::line(best, *m) : std::string();
    }
    if (place >= 1 && place <= static_cast<int>(levelButtons.size()) && levelButtons[place - 1])
        game().log().line(levelButtons[place - 1]->tag());
    // The best run can be watched only when its replay file exists, which is looked up each time a
    // level is opened.
    if (auto* desk = game().platform<replay::Desk>(); desk && bestRunButton)
        bestRunButton->interactable =
            engine::Files::exists(desk->bestFile("level" + std::to_string(level)).string());
    // Shows the new level's ghost at once instead of leaving the former level's line until the
    // next update.
    showGhost();
}

void LevelSelect::bestrun() {
    click();
    auto* desk = game().platform<replay::Desk>();
    if (!desk) return;
    // Watching a replay sets single-player mode, and the mode stays so afterwards.
    if (auto* p = online()) p->single = true;
    std::string why;
    // The file is tried whether or not there is a text to write to; only the reason for a failure
    // needs searchingText.
    if (!desk->watchFile(desk->bestFile("level" + std::to_string(chosenLevel)), &why) &&
        searchingText)
        searchingText->text = why;
}

void LevelSelect::singleplayer() {
    // Only the mode changes here; update() moves the mark to match.
    if (auto* p = online()) p->single = true;
}

void LevelSelect::multiplayer() {
    if (auto* p = online()) p->single = false;
}

// Goes back one step at a time: from the panel to the list, and from the list to the main menu.
void LevelSelect::back() {
    click();
    if (!levelChosen) {
        game().scenes().load(names::kMainMenuIndex);
        return;
    }
    if (levelPanel) levelPanel->setActive(false);
    if (levelList) levelList->setActive(true);
    levelChosen = false;
}

void LevelSelect::launchlevel() {
    click();
    // The banner is hidden before either kind of race is started.
    if (auto* ads = adObject ? adObject->get<AdManager>() : nullptr) ads->hideBanner();
    auto* p = online();
    if (!p) return;
    if (p->single) {
        p->launchSingle(chosenLevel);
        return;
    }
    // A quick game is asked for only when the level is in the game's scene list, counted afresh
    // here.
    if (chosenLevel >= 1 && chosenLevel <= online::levelCount(game().scenes())) {
        p->createQuickGame(chosenLevel);
        // A refused request leaves the platform's reason on its waiting-room screen.
        if (searchingText)
            searchingText->text = game().services().roomError().empty() ? kSearching : kUnavailable;
    }
}

// Ties the names used in scene data to members and button actions, so renaming one here breaks the
// scenes that use it. Each loadlist action captures its own number by value: "loadlist7" calls
// loadlist(7) on whichever page is open, and the page decides the level.
void registerLevelSelectType(engine::TypeRegistry& types) {
    using L = LevelSelect;
    auto b = types.add<L>("levelmaestro");
    b.field("starimg", &L::starImage)
        .field("canvas1", &L::levelList)
        .field("canvas2", &L::levelPanel)
        .field("levels",
               [](L& l, const nlohmann::json& j, engine::LoadContext& ctx) {
                   // Lists of objects go through a reader of their own, as the buttons, times and
                   // numbers each fill a whole vector. showPage() matches the three by index, so
                   // their order in the scene must agree.
                   menus::readObjects(l.levelButtons, j, ctx);
               })
        .field("unlocked", &L::unlockedMark)
        .field("levelnum", &L::levelTitle)
        .field("scoret", &L::bestTimeText)
        .field("c3", &L::levelHint)
        .field("bestrun", &L::bestRunButton)
        .field("times", [](L& l, const nlohmann::json& j,
                           engine::LoadContext& ctx) { menus::readObjects(l.levelTimes, j, ctx); })
        .field("singlemark", &L::singleMark)
        .field("multimark", &L::multiMark)
        .field("searching", &L::searchingText)
        .field("medalt", &L::medalText)
        .field("nums", [](L& l, const nlohmann::json& j,
                          engine::LoadContext& ctx) { menus::readObjects(l.levelNumbers, j, ctx); })
        .field("prevpage", &L::prevPage)
        .field("nextpage", &L::nextPage)
        .op("prevpage", &L::prevpage)
        .op("nextpage", &L::nextpage)
        .field("ghostt", &L::ghostText)
        .field("ghostwhy", &L::ghostWhyText)
        .field("ghostprev", &L::ghostPrevButton)
        .field("ghostnext", &L::ghostNextButton)
        .op("singleplayer", &L::singleplayer)
        .op("multiplayer", &L::multiplayer)
        .op("back", &L::back)
        .op("launchlevel", &L::launchlevel)
        .op("bestrun", &L::bestrun)
        .op("ghostprev", &L::ghostprev)
        .op("ghostnext", &L::ghostnext);
    // The grid's buttons pass their place on the page: "loadlist1" ... "loadlist20".
    for (int n = 1; n <= names::kLevelCount; ++n)
        b.op("loadlist" + std::to_string(n), std::function<void(L&)>([n](L& l) { l.loadlist(n); }));
}
