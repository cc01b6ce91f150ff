#include "race/race_controller.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/audio_source.h"
#include "engine/core/drawables.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "online/custom_race.h"
#include "online/online_race.h"
#include "online/race_listener.h"
#include "race/continue_target.h"
#include "replay/replay_desk.h"
#include "save/save_manager.h"
#include "save/savefile.h"

namespace {
void setActive(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}
void setText(engine::Text* t, const std::string& s) {
    if (t) t->text = s;
}
}  // namespace

OnlineRace* RaceController::onlineRace() const {
    return onlineObject ? onlineObject->get<OnlineRace>() : nullptr;
}
AudioManager* RaceController::audio() const {
    return audioObject ? audioObject->get<AudioManager>() : nullptr;
}

void RaceController::setLoop(bool on) const {
    if (auto* a = audio(); a && a->effectsSource) a->effectsSource->setLoop(on);
}

void RaceController::hideRacePanels() {
    finished = false;
    setActive(resultsPanel, false);
    game().time().timeScale = 1;
    for (auto* o : {resumeButton, quitButton, restartButton, pausePanel, fallPanel, continuePanel})
        setActive(o, false);
    paused = false;
}

void RaceController::start() {
    auto& scene = game().scene();
    adObject = scene.findWithTag(names::kAdManagerTag);
    onlineObject = scene.findWithTag(names::kOnlineRaceTag);
    savePath = save::savepath(game().files().dataFolder());
    std::string noMedals;
    medals_ = medals::load(game().files().assetFolder(), noMedals);
    if (medals_.empty()) game().log().line("maestro: no medals: " + noMedals);
    OnlineRace* online = this->onlineRace();
    if (!online) {
        // A level scene reached without the persistent objects: nothing to race against.
        game().log().line("maestro: no object tagged \"ps\"");
        return;
    }
    // A race against the computer racers shows theirs (the third and fourth places) alone.
    for (size_t k = 0; k < rivals.size(); ++k)
        setActive(rivals[k], !online->single || (online->computers && k > 0));
    saveObject = scene.find(names::kSaveManagerObject);
    audioObject = scene.find(names::kAudioManagerObject);
    if (auto* a = audio()) {
        a->playRaceMusic();
        setLoop(true);
        a->playEngine();
    }
    hideRacePanels();
    gateOpen = false;
    if (engine::Files::exists(savePath)) {
        auto read = save::readsavefile(savePath);
        if (!read.record) {
            game().log().line("maestro: " + read.error);
        } else {
            record = std::move(read.record);
            auto times = record->bestTimes();
            bestTimes.assign(times ? times->begin() : nullptr, times ? times->end() : nullptr);
            coins = record->coins;
            playerName = record->name.value_or("");
            upgrades = record->upgrades;
        }
    }
    // A race against the computer racers is not recorded: their random speeds draw on the
    // game's seeded numbers, which a replay without them would not.
    if (auto* desk = replays(); desk && online->single && !online->computers) {
        // A replay starts from the balance it was recorded with.
        if (const replay::Replay* r = desk->playing()) coins = static_cast<int>(r->coins);
        // Checkpoints at each quarter of the way from the start to the finish.
        std::vector<float> checkpoints;
        if (engine::GameObject* end = scene.findWithTag(names::kFinishTag); end && scooter) {
            const float from = scooter->position().x, to = end->position().x;
            for (float share : {0.25f, 0.5f, 0.75f})
                checkpoints.push_back(from + (to - from) * share);
        }
        desk->raceStarted(
            {game().scenes().activeName(), upgrades, coins, playerName, std::move(checkpoints)});
    }
    if ((!online->single || online->computers) && online->ownSlot >= 1 && online->ownSlot <= 4) {
        const auto own = static_cast<size_t>(online->ownSlot - 1);
        setText(ownName, online->racerNames[own]);
        for (size_t slot = 0, k = 0; slot < 4; ++slot)
            if (slot != own) setText(rivalNames[k++], online->racerNames[slot]);
    }
    online->sendReady(online->ownSlot);
}

void RaceController::update() {
    OnlineRace* online = this->onlineRace();
    if (!online) return;
    // Alone, the first rival's translucent scooter is the ghost of the level's best run.
    if (auto* desk = replays(); desk && online->single && rivals[0]) {
        const auto pose = desk->ghostPose();
        if (pose) {
            rivals[0]->setPosition({pose->x, pose->y, rivals[0]->position().z});
            rivals[0]->setAngle(pose->angle);
        }
        if (rivals[0]->activeSelf() != pose.has_value()) {
            rivals[0]->setActive(pose.has_value());
            // See-through: the ghost is never mistaken for a rider on the road.
            if (auto* look = rivals[0]->get<engine::Shape>()) look->color.a = kGhostAlpha;
        }
        // A top-ten ghost carries its rider's name; the player's own best none.
        if (auto* tag = rivals[0]->get<engine::Label>(); tag && pose) {
            std::string name = desk->ghostName();
            if (tag->text != name) tag->text = std::move(name);
        }
    }
    gateOpen = online->gateOpen;
    if ((!online->single || online->computers) && online->ownSlot >= 1 && online->ownSlot <= 4) {
        const auto& markers = online->markers;
        const auto own = static_cast<size_t>(online->ownSlot - 1);
        if (markers[own] && scooter) markers[own]->setPosition(scooter->position());
        online->sendOwnPosition();
        // The computer racers drive the second and third rivals while the room
        // leaves slots 3 and 4 empty.
        const bool computer[3] = {false, online->vacant[2], online->vacant[3]};
        for (size_t slot = 0, k = 0; slot < 4; ++slot) {
            if (slot == own) continue;
            engine::GameObject* rival = rivals[k];
            engine::Text* label = rivalNames[k];
            const std::string& name = online->racerNames[slot];
            if (!computer[k] && rival && markers[slot]) {
                rival->setPosition(markers[slot]->position());
                rival->setAngle(markers[slot]->angle());
            }
            // A racer who left stays where it was last seen, marked as gone.
            const bool left = online->hasLeft(static_cast<int>(slot) + 1);
            if (left && label && label->text.size() == name.size()) label->text = name + kLeftMark;
            // Its name over its scooter too, small, the same as the list says; over a racer
            // riding alongside an earlier one, a line higher, so two names never overlap.
            if (auto* tag = rival ? rival->get<engine::Label>() : nullptr) {
                tag->text = left ? name + kLeftMark : name;
                tag->above = kLabelAbove;
                const engine::Vec3 at = rival->position();
                for (size_t j = 0; j < k; ++j) {
                    engine::Label* other = rivals[j] ? rivals[j]->get<engine::Label>() : nullptr;
                    if (!other) continue;
                    const engine::Vec3 there = rivals[j]->position();
                    if (std::fabs(there.x - at.x) < kLabelApart &&
                        std::fabs(there.y + other->above - at.y - tag->above) < kLabelLine)
                        tag->above = there.y + other->above - at.y + kLabelLine;
                }
            }
            ++k;
        }
    }
    // Places are provisional while a racer still rides: a later finish may go above.
    const bool final = online->resultsFinal();
    for (size_t k = 0; k < 4; ++k) {
        const bool provisional = !final && online->placeTimes[k] > 0;
        setText(placeNames[k], online->placeNames[k] + (provisional ? kProvisionalMark : ""));
        setText(placeTimes[k], online->placeTimeText(static_cast<int>(k) + 1));
    }
    if (placeAwardPending && final) awardPlace();
    if (finished) showServerNote(*online);
}

// What the game server refused of this race, in its words: the finish (the rider then shows as
// DNF) or the time posted to the level's leaderboard (kept on this machine all the same).
void RaceController::showServerNote(const OnlineRace& online) {
    if (!serverNote) return;
    std::string note;
    if (!online.finishRefusal().empty()) note = online.finishRefusal();
    if (!online.boardRefusal().empty())
        note += (note.empty() ? "" : "; ") + std::string("leaderboard: ") + online.boardRefusal();
    if (note == serverNote->text) return;
    serverNote->text = note;
    // One line across the panel: a long reason is drawn smaller (pixels; about half a size a
    // character).
    const float fits = 1150.f / static_cast<float>(std::max<size_t>(note.size(), 1));
    serverNote->size = std::clamp(fits, 13.f, 20.f);
}

// The coins of the local racer's place, once the places are final, kept with the best time.
void RaceController::awardPlace() {
    placeAwardPending = false;
    OnlineRace* online = this->onlineRace();
    if (!online || !ownName) return;
    int place = online->placeOf(ownName->text);
    if (place < 1 ||
        online->placeTimes[static_cast<size_t>(place - 1)] == OnlineRace::kDidNotFinish)
        return;
    coins += kPlaceAward[static_cast<size_t>(place - 1)];
    setText(onlineCoins, numfmt::coins(coins));
    if (auto* writer = saveObject ? saveObject->get<SaveManager>() : nullptr) {
        if (!writer->saveLevelEnd({coins, playerName, upgrades}, {placeAwardSlot, placeAwardTime}))
            showNotSaved(writer->failure(), placeAwardSlot);
    }
}

void RaceController::pause() {
    paused = true;
    setActive(pauseButton, false);
    setActive(resumeButton, true);
    setActive(quitButton, true);
    game().time().timeScale = 0;
    setActive(pausePanel, true);
    setActive(restartButton, true);
    setLoop(false);
    if (auto* a = audio()) a->playClick();
}

void RaceController::resume() {
    paused = false;
    game().time().timeScale = 1;
    setActive(pauseButton, true);
    for (auto* o : {resumeButton, quitButton, restartButton, pausePanel}) setActive(o, false);
    setLoop(true);
    if (auto* a = audio()) a->playEngine();
}

void RaceController::onDestroy() {
    if (auto* desk = replays()) desk->raceLeft();
}

replay::Desk* RaceController::replays() const {
    return game().platform<replay::Desk>();
}

bool RaceController::replaying() const {
    const replay::Desk* desk = replays();
    return desk && desk->playing();
}

void RaceController::quitLevel() {
    if (auto* desk = replays())
        desk->raceEnded(riderDown ? replay::Ending::Fall : replay::Ending::Quit, 0);
    OnlineRace* online = this->onlineRace();
    if (online && !online->single)
        online->leaveOnlineRace();
    else
        game().scenes().load(names::kLevelSelectIndex);
    setLoop(false);
    clickAndIntro();
    if (online) online->leaveOnlineRace();
}

void RaceController::restartLevel() {
    if (auto* desk = replays()) desk->raceEnded(replay::Ending::Restart, 0);
    game().scenes().load(game().scenes().activeName());
    if (auto* a = audio()) {
        a->playClick();
        a->playRaceMusic();
        setLoop(true);
        a->playEngine();
    }
    hideRacePanels();
}

void RaceController::riderFell() {
    riderDown = true;
    if (auto* desk = replays()) desk->riderFell(true);
    if (!replaying())
        for (auto* listener : game().scene().all<online::RaceListener>()) listener->riderFell();
    game().time().timeScale = kFallTimeScale;
    setLoop(false);
    setActive(pausePanel, false);
    setActive(fallPanel, true);
    setActive(pauseButton, false);
    paused = true;
}

void RaceController::offerContinue() {
    // YES looks as it acts: greyed (and so ignored) while the balance cannot pay.
    if (continueYes) continueYes->interactable = coins >= kContinuePrice;
    // The offer takes the fall panel's place; NO brings the fall panel back.
    setActive(fallPanel, false);
    setActive(continuePanel, true);
    setText(continueBalance, "YOU HAVE : " + std::to_string(coins));
    // The coins picked up on this ride count only at the finish.
    if (auto* ride = scooter ? scooter->get<race::ContinueTarget>() : nullptr)
        setText(continueNote, "PAID FROM YOUR SAVED COINS: THE " +
                                  std::to_string(ride->coinsThisRide()) +
                                  " OF THIS RIDE COUNT ONLY AT THE FINISH");
}

void RaceController::payContinue() {
    if (coins < kContinuePrice) return;
    // Back on the road before the place of the fall, at rest and upright: lifted where it lay,
    // the scooter would drop back into the pit or onto the rocks it fell on.
    if (auto* ride = scooter ? scooter->get<race::ContinueTarget>() : nullptr) {
        ride->continueRide();
    } else {
        if (scooter) {
            engine::Vec3 p = scooter->position();
            scooter->setPosition({p.x, p.y + 1, 0});
        }
        if (riderBody && scooterBody) {
            engine::Vec3 b = scooterBody->position();
            riderBody->setPosition({b.x, b.y + 1, 0});
        }
    }
    if (torsoJoint) torsoJoint->setEnabled(true);
    if (waistJoint) waistJoint->setEnabled(true);
    game().time().timeScale = 1;
    coins -= kContinuePrice;
    setActive(continuePanel, false);
    setActive(pauseButton, true);
    setActive(fallPanel, false);
    paused = false;
    riderDown = false;
    if (auto* desk = replays()) desk->riderFell(false);
}

void RaceController::declineContinue() {
    setActive(continuePanel, false);
    if (riderDown) setActive(fallPanel, true);
}

void RaceController::showRewardedAd() {
    if (auto* ads = adObject ? adObject->get<AdManager>() : nullptr) ads->showRewardedVideo();
}

void RaceController::levelEnd(int coinsCollected, float score) {
    OnlineRace* online = this->onlineRace();
    if (!online) return;
    const online::RaceEnd end{score, coinsCollected, !riderDown};
    bool single = online->single;
    if (auto* desk = replays(); desk && single && !online->computers)
        desk->raceEnded(riderDown ? replay::Ending::Fall : replay::Ending::Finish, score);
    if (singleResults) singleResults->setEnabled(single);
    if (onlineResults) onlineResults->setEnabled(!single);
    if (singleTitle) singleTitle->setEnabled(!riderDown);
    if (newBestMark) newBestMark->setActive(false);
    setText(saveStatus, "");
    setText(serverNote, "");
    if (single) setText(singleTime, riderDown ? kNoFinish : numfmt::raceTime(score));
    std::string name = ownName ? ownName->text : std::string();
    if (!riderDown) {
        online->sendFinish(name, score);
        online->placeFinish(name, score);
    }
    setLoop(false);
    setActive(pauseButton, false);
    finished = true;
    if (!replaying())
        for (auto* listener : game().scene().all<online::RaceListener>()) listener->raceEnded(end);
    if (resultsPanel && resultsAnchor)
        resultsPanel->setPosition(resultsAnchor->object().position());
    game().time().timeScale = 0;
    setActive(resultsPanel, true);
    int slot = game().scenes().activeIndex() - names::kFirstLevelIndex;
    if (riderDown) {
        showNoFinish(slot);
        return;
    }
    int award = coinsCollected;
    if (single) {
        award += kSingleAward;
    } else if (!online->serverClock()) {
        for (size_t k = 0; k < 4; ++k)
            if (score == online->placeTimes[k]) {
                award += kPlaceAward[k];
                break;
            }
    } else if (online->resultsFinal()) {
        int place = online->placeOf(name);
        if (place >= 1) award += kPlaceAward[static_cast<size_t>(place - 1)];
    } else {
        // The place's coins follow the final places, when the last racer has finished or left.
        placeAwardPending = true;
    }
    coins += award;
    setText(onlineCoins, numfmt::coins(coins));
    setText(singleCoins, numfmt::coins(coins));
    if (slot < 0 || slot >= names::kLevelCount) {
        if (single && keepCustomFinish(score)) return;
        // Not one of the twenty, nor a level file: there is no best time to keep.
        game().log().line("maestro: level end outside the levels (build index " +
                          std::to_string(game().scenes().activeIndex()) + ")");
        return;
    }
    float best =
        slot < static_cast<int>(bestTimes.size()) ? bestTimes[static_cast<size_t>(slot)] : 0.f;
    const bool beaten = best == 0 || score < best;
    if (best <= score && best != 0) score = best;
    placeAwardSlot = slot;
    placeAwardTime = score;
    showBest(score, beaten, slot);
    if (replaying()) return;  // a replay's finish is the player's old one: kept already
    if (auto* writer = saveObject ? saveObject->get<SaveManager>() : nullptr) {
        if (!writer->saveLevelEnd({coins, playerName, upgrades}, {slot, score}))
            showNotSaved(writer->failure(), slot);
    }
    postBest(score, slot + 1);
}

// The scooter left the finish zone without its rider: no time, no place, no coins, no best
// time and no save. The balance shown is the one the save file keeps, since continues bought
// in this run are only paid by a finish.
void RaceController::showNoFinish(int slot) {
    const int kept = record ? record->coins : coins;
    setText(onlineCoins, numfmt::coins(kept));
    setText(singleCoins, numfmt::coins(kept));
    const bool level = slot >= 0 && slot < static_cast<int>(bestTimes.size());
    showBest(level ? bestTimes[static_cast<size_t>(slot)] : 0.f, false, slot);
    game().log().line(
        "maestro: the scooter crossed the finish with the rider down: no finish, nothing saved");
}

// The result could not be written: the player is told why on the results, and the balance
// and best time shown are the ones the save file still keeps.
void RaceController::showNotSaved(const std::string& why, int slot) {
    const int kept = record ? record->coins : 0;
    setText(onlineCoins, numfmt::coins(kept));
    setText(singleCoins, numfmt::coins(kept));
    showBest(slot < static_cast<int>(bestTimes.size()) ? bestTimes[static_cast<size_t>(slot)] : 0.f,
             false, slot);
    setText(saveStatus, "NOT SAVED: " + why);
    game().log().line("maestro: the result is not saved: " + why);
}

bool RaceController::keepCustomFinish(float score) {
    const auto* races = game().platform<online::CustomRaces>();
    const online::CustomRace* race = races ? races->find(game().scenes().activeName()) : nullptr;
    if (!race) return false;
    setText(bestTimeText, "BEST --");
    setText(medalText, "");
    if (replaying()) return true;  // a replay's finish is the player's old one: kept already
    // The run's replay goes with it: its ghost, and what a publish or a board is proved by.
    std::vector<std::uint8_t> bytes;
    std::int64_t ms = std::llround(static_cast<double>(score) * 1000);
    if (auto* desk = replays(); desk && !desk->lastWritten().empty()) {
        std::ifstream in(desk->lastWritten(), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        auto kept = replay::decode(bytes);
        if (kept.replay && kept.replay->ending == replay::Ending::Finish)
            ms = std::llround(static_cast<double>(kept.replay->finishTime) * 1000);
        else
            bytes.clear();
    }
    const online::CustomRace level = *race;
    auto& services = game().services();
    const bool asked = services.keepLevelRun(
        level.key, ms, bytes,
        [this, alive = std::weak_ptr<int>(alive_), level, ms,
         bytes](std::optional<engine::LevelRecord> r) mutable {
            if (alive.expired()) return;
            if (!r) {
                setText(saveStatus, "NOT KEPT: THE GAME-SERVICES STORE DID NOT TAKE THE TIME");
                return;
            }
            std::int64_t authorMs = r->authorMs;
            // The author's best on this machine is the level's author's time.
            if (level.authored && r->bestMs > 0 && (authorMs == 0 || r->bestMs < authorMs)) {
                authorMs = r->bestMs;
                game().services().setLevelAuthorTime(level.key, authorMs, {});
            }
            const float best = static_cast<float>(r->bestMs) / 1000.f;
            setText(bestTimeText, best > 0 ? "BEST " + numfmt::raceTime(best) : "BEST --");
            setText(
                medalText,
                authorMs > 0
                    ? medals::line(best, medals::fromAuthor(static_cast<float>(authorMs) / 1000.f))
                    : std::string());
            if (newBestMark) newBestMark->setActive(r->improved);
            // A shared level's board on the game server takes the new best, proved by its replay.
            if (level.authored || !r->improved || bytes.empty()) return;
            game().services().postLevelTime(
                level.key, ms, std::move(bytes),
                [this, alive = std::weak_ptr<int>(alive_)](engine::ShareAnswer a) {
                    if (alive.expired()) return;
                    setText(serverNote,
                            a.ok ? "ON THE LEVEL'S BOARD" : "NOT ON THE BOARD: " + a.why);
                });
        });
    if (!asked) setText(saveStatus, "NOT KEPT: THIS GAME KEEPS NO TIMES OF PLAYERS' LEVELS");
    return true;
}

void RaceController::showBest(float best, bool beaten, int slot) {
    setText(bestTimeText, best > 0 ? "BEST " + numfmt::raceTime(best) : std::string("BEST --"));
    const bool known = slot >= 0 && slot < static_cast<int>(medals_.size());
    setText(medalText,
            known ? medals::line(best, medals_[static_cast<size_t>(slot)]) : std::string());
    if (newBestMark) newBestMark->setActive(beaten);
}

// The level's best time, in whole milliseconds, to its leaderboard, with the replay of the best
// run the desk keeps: a server takes a time only with the replay that rides to it. A best time
// older than the kept replays goes alone; the replay's own time goes with the replay.
void RaceController::postBest(float best, int level) {
    OnlineRace* online = this->onlineRace();
    if (!online) return;
    // Rounded, not cut: 45.00 s held as a float is 44.99999 and must not show as 44.99.
    std::int64_t ms = std::llround(static_cast<double>(best) * 1000);
    std::vector<std::uint8_t> bytes;
    const engine::SceneEntry* scene = game().scenes().entry(game().scenes().activeIndex());
    if (auto* desk = replays(); desk && scene) {
        std::ifstream in(desk->bestFile(scene->name), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        auto kept = replay::decode(bytes);
        if (kept.replay && kept.replay->ending == replay::Ending::Finish)
            ms = std::llround(static_cast<double>(kept.replay->finishTime) * 1000);
        else
            bytes.clear();
    }
    online->postLevelTime(ms, level, std::move(bytes));
}

void RaceController::clickAndIntro() const {
    if (auto* a = audio()) {
        a->playClick();
        if (!a->musicSource || a->musicSource->clip() != a->menuMusic) a->playMenuMusic();
    }
}

void RaceController::watchReplay() {
    auto* desk = replays();
    if (!desk) return;
    std::string why = desk->lastWritten().empty() ? desk->writeError() : "";
    if (why.empty() && replaying() && desk->playing()) {
        // Watching a replay's own results: its race again from the start.
        const replay::Replay again = *desk->playing();
        if (desk->watch(again, &why)) return;
    } else if (why.empty() && desk->watchFile(desk->lastWritten(), &why)) {
        return;
    }
    setText(saveStatus, "NO REPLAY: " + (why.empty() ? std::string("none was kept") : why));
}

void RaceController::leaveResults() {
    OnlineRace* online = this->onlineRace();
    if (online && !online->single)
        online->leaveOnlineRace();
    else
        game().scenes().load(names::kLevelsScene);
    if (auto* ads = adObject ? adObject->get<AdManager>() : nullptr) ads->showInterstitial();
    setLoop(false);
    clickAndIntro();
    if (online) online->leaveOnlineRace();
    if (auto* a = audio(); a && (!a->musicSource || a->musicSource->clip() != a->menuMusic))
        a->playMenuMusic();
}

void registerRaceControllerType(engine::TypeRegistry& types) {
    types.add<RaceController>("maestro")
        .field("pauseb", &RaceController::pauseButton)
        .field("play", &RaceController::resumeButton)
        .field("quit", &RaceController::quitButton)
        .field("restart", &RaceController::restartButton)
        .field("panel", &RaceController::pausePanel)
        .field("panel2", &RaceController::fallPanel)
        .field("player", &RaceController::scooter)
        .field("playername", &RaceController::ownName)
        .field("result", &RaceController::resultsPanel)
        .field("result1", &RaceController::placeNames, 0)
        .field("result2", &RaceController::placeNames, 1)
        .field("result3", &RaceController::placeNames, 2)
        .field("result4", &RaceController::placeNames, 3)
        .field("result1t", &RaceController::placeTimes, 0)
        .field("result2t", &RaceController::placeTimes, 1)
        .field("result3t", &RaceController::placeTimes, 2)
        .field("result4t", &RaceController::placeTimes, 3)
        .field("coinst", &RaceController::onlineCoins)
        .field("c1", &RaceController::resultsAnchor)
        .field("paypanel", &RaceController::continuePanel)
        .field("paycoins", &RaceController::continueBalance)
        .field("paynote", &RaceController::continueNote)
        .field("waist", &RaceController::waistJoint)
        .field("torso", &RaceController::torsoJoint)
        .field("tib", &RaceController::riderBody)
        .field("bikebody", &RaceController::scooterBody)
        .field("player2", &RaceController::rivals, 0)
        .field("player3", &RaceController::rivals, 1)
        .field("player4", &RaceController::rivals, 2)
        .field("player2name", &RaceController::rivalNames, 0)
        .field("player3name", &RaceController::rivalNames, 1)
        .field("player4name", &RaceController::rivalNames, 2)
        .field("resultcanvas1", &RaceController::onlineResults)
        .field("resultcanvas2", &RaceController::singleResults)
        .field("resultsingle", &RaceController::singleTime)
        .field("coinssingle", &RaceController::singleCoins)
        .field("resulttitle", &RaceController::singleTitle)
        .field("resultbest", &RaceController::bestTimeText)
        .field("resultmedal", &RaceController::medalText)
        .field("newbest", &RaceController::newBestMark)
        .field("savestatus", &RaceController::saveStatus)
        .field("servernote", &RaceController::serverNote)
        .field("yes", &RaceController::continueYes)
        .op("pause", &RaceController::pause)
        .op("unpause", &RaceController::resume)
        .op("quitlevel", &RaceController::quitLevel)
        .op("restartlevel", &RaceController::restartLevel)
        .op("payforhealth", &RaceController::offerContinue)
        .op("yespay", &RaceController::payContinue)
        .op("nopay", &RaceController::declineContinue)
        .op("showad", &RaceController::showRewardedAd)
        .op("watchreplay", &RaceController::watchReplay)
        .op("finishquit", &RaceController::leaveResults);
}
