/*
 * Runs one race in a level scene, from setup through pause, fall and paid continue to the results.
 * start() looks up the objects that outlast the scene and reads the save file, and update() then
 * copies racer positions, names and times from the ps object onto the scene every frame. Buttons
 * reach the rest through the ops registered at the end. zerohealth() sets riderdown and yespay()
 * clears it; levelend() reads it to choose between a counted finish and nofinish(). The game's
 * timeScale is shared by these steps, so a path that slows or stops it relies on another to set it
 * back to 1.
 */
#include "race/maestro.h"

#include <array>

#include "ads/admanager.h"
#include "audio/audioman.h"
#include "common/names.h"
#include "common/numfmt.h"
#include "engine/core/audio_source.h"
#include "engine/core/files.h"
#include "engine/core/game.h"
#include "engine/core/physics_components.h"
#include "engine/core/registry.h"
#include "engine/core/ui.h"
#include "online/ps.h"
#include "save/savefile.h"
#include "save/saveman.h"

namespace {
// A null object is skipped, so a scene may leave a field unassigned without every caller testing
// for it.
void setActive(engine::GameObject* o, bool on) {
    if (o) o->setActive(on);
}
void setText(engine::Text* t, const std::string& s) {
    if (t) t->text = s;
}
}  // namespace

::ps* maestro::online() const {
    // The member ps hides the class of the same name, hence ::ps for the type. The result can be
    // null, so callers test it before use.
    return ps ? ps->get<::ps>() : nullptr;
}
audioman* maestro::audio() const {
    return dj ? dj->get<audioman>() : nullptr;
}

// Sets only the loop flag of the sfx source and starts no sound. Callers that want the scooter
// heard again call scootersound() afterwards.
void maestro::setLoop(bool on) const {
    if (auto* a = audio(); a && a->sfx) a->sfx->setLoop(on);
}

// Shared by start() and restartlevel(). timeScale belongs to the game and not to this component,
// so the 0 left by pause() or levelend() has to be undone here or the next run would stand still.
void maestro::hideRacePanels() {
    finished = false;
    setActive(result, false);
    game().time().timeScale = 1;
    for (auto* o : {play, quit, restart, panel, panel2, paypanel}) setActive(o, false);
    paused = false;
}

void maestro::start() {
    auto& scene = game().scene();
    adman = scene.findWithTag(names::kAdmanTag);
    ps = scene.findWithTag(names::kPsTag);
    destination = save::savepath(game().files().dataFolder());
    ::ps* online = this->online();
    if (!online) {
        // A level scene reached without the persistent objects: nothing to race against.
        game().log().line("maestro: no object tagged \"ps\"");
        // save and dj stay null and the panels untouched. update() and levelend() make the same
        // test and return too, so no result is counted in such a scene.
        return;
    }
    for (auto* o : {player2, player3, player4}) setActive(o, !online->single);
    save = scene.find(names::kSavemanObject);
    dj = scene.find(names::kAudiomanObject);
    if (auto* a = audio()) {
        a->gameplaymusicsound();
        setLoop(true);
        a->scootersound();
    }
    hideRacePanels();
    allready = false;
    // With no file, or one that does not read, coins stays 0 and score0 empty, and the race still
    // runs.
    if (engine::Files::exists(destination)) {
        auto read = save::readsavefile(destination);
        if (!read.record) {
            game().log().line("maestro: " + read.error);
        } else {
            // data keeps the balance as it was read, while coins changes with continues and
            // awards. nofinish() depends on that difference.
            data = std::move(read.record);
            auto times = data->scoreb();
            // A record without times gives an empty range, so score0 may have no entries at all.
            // Code that indexes it must check its size first.
            score0.assign(times ? times->begin() : nullptr, times ? times->end() : nullptr);
            coins = data->coins;
            pname = data->name.value_or("");
            upgrades = data->upgrades;
        }
    }
    if (!online->single && online->pnum >= 1 && online->pnum <= 4) {
        const std::string* names[4] = {&online->p1, &online->p2, &online->p3, &online->p4};
        int own = online->pnum - 1;
        setText(playername, *names[own]);
        engine::Text* others[3] = {player2name, player3name, player4name};
        // k counts only the other racers, so they fill the three labels in slot order without a
        // gap. With pnum 2, own is 1 and the labels get p1, p3 and p4.
        for (int slot = 0, k = 0; slot < 4; ++slot)
            if (slot != own) setText(others[k++], *names[slot]);
    }
    online->sendready(online->pnum);
}

void maestro::update() {
    ::ps* online = this->online();
    if (!online) return;
    allready = online->allready;
    // The range test keeps own within 0 to 3, as it indexes the four-element arrays below.
    if (!online->single && online->pnum >= 1 && online->pnum <= 4) {
        engine::GameObject* markers[4] = {online->player1, online->player2, online->player3,
                                          online->player4};
        int own = online->pnum - 1;
        // Positions pass through the markers in both directions: the own marker follows the
        // scooter here, and the other racers' objects follow their markers in the loop.
        if (markers[own] && player) markers[own]->setPosition(player->position());
        engine::GameObject* others[3] = {player2, player3, player4};
        engine::Text* labels[3] = {player2name, player3name, player4name};
        const std::string* names[4] = {&online->p1, &online->p2, &online->p3, &online->p4};
        // Indexed by k, like others and labels, and not by slot. While go3 or go4 is set, the
        // second or third of these objects is not moved from here.
        bool skip[3] = {false, online->go3, online->go4};
        for (int slot = 0, k = 0; slot < 4; ++slot) {
            if (slot == own) continue;
            if (!skip[k] && others[k] && markers[slot])
                others[k]->setPosition(markers[slot]->position());
            // A racer who left stays where it was last seen, marked as gone.
            if (online->hasleft(slot + 1) && labels[k] &&
                labels[k]->text.size() == names[slot]->size())
                labels[k]->text = *names[slot] + kLeftMark;
            ++k;
        }
    }
    setText(result1, online->first);
    setText(result2, online->second);
    setText(result3, online->third);
    setText(result4, online->fourth);
    setText(result1t, numfmt::f2(online->firstt));
    setText(result2t, numfmt::f2(online->secondt));
    setText(result3t, numfmt::f2(online->thirdt));
    setText(result4t, numfmt::f2(online->fourtht));
}

void maestro::pause() {
    paused = true;
    setActive(pauseb, false);
    setActive(play, true);
    setActive(quit, true);
    // Game time stands still until unpause() or hideRacePanels() sets the scale back to 1.
    game().time().timeScale = 0;
    setActive(panel, true);
    setActive(restart, true);
    setLoop(false);
    if (auto* a = audio()) a->clicksound();
}

void maestro::unpause() {
    paused = false;
    game().time().timeScale = 1;
    setActive(pauseb, true);
    for (auto* o : {play, quit, restart, panel}) setActive(o, false);
    setLoop(true);
    if (auto* a = audio()) a->scootersound();
}

void maestro::quitlevel() {
    ::ps* online = this->online();
    if (online && !online->single)
        online->finishlevel();
    else
        game().scenes().load(names::kLevelSelectIndex);
    setLoop(false);
    clickAndIntro();
    if (online) online->finishlevel();
}

void maestro::restartlevel() {
    game().scenes().load(game().scenes().activeName());
    if (auto* a = audio()) {
        a->clicksound();
        a->gameplaymusicsound();
        setLoop(true);
        a->scootersound();
    }
    hideRacePanels();
}

// The game runs on at 0.7 speed although paused is set, so the scooter can still roll through the
// finish. riderdown then makes levelend() treat the run as not finished.
void maestro::zerohealth() {
    riderdown = true;
    game().time().timeScale = kFallTimeScale;
    setLoop(false);
    setActive(panel, false);
    setActive(panel2, true);
    setActive(pauseb, false);
    paused = true;
}

void maestro::payforhealth() {
    // YES looks as it acts: greyed (and so ignored) while the balance cannot pay.
    if (yes) yes->interactable = coins >= kContinuePrice;
    setActive(paypanel, true);
    setText(paycoins, "YOU HAVE : " + std::to_string(coins));
}

void maestro::yespay() {
    // Tested again because greying the button is only done when yes is assigned. With 4 coins
    // nothing changes and the offer stays open; with 7 the continue leaves 2.
    if (coins < kContinuePrice) return;
    if (player) {
        engine::Vec3 p = player->position();
        player->setPosition({p.x, p.y + 1, 0});
    }
    // The rider is placed one unit above the scooter body, whose position is read after the
    // scooter itself has been lifted.
    if (tib && bikebody) {
        engine::Vec3 b = bikebody->position();
        tib->setPosition({b.x, b.y + 1, 0});
    }
    // The joints are enabled only after both bodies are moved, so they hold the rider at the
    // scooter and not at the place of the fall.
    if (torso) torso->setEnabled(true);
    if (waist) waist->setEnabled(true);
    game().time().timeScale = 1;
    // Taken from the balance in memory only. The save file learns of it when levelend() writes a
    // finish.
    coins -= kContinuePrice;
    setActive(paypanel, false);
    setActive(pauseb, true);
    setActive(panel2, false);
    paused = false;
    riderdown = false;
}

// payforhealth() left the fall panel showing underneath, so closing the offer is enough to return
// to it. riderdown stays set.
void maestro::nopay() {
    setActive(paypanel, false);
}

void maestro::showad() {
    if (auto* ads = adman ? adman->get<admanager>() : nullptr) ads->onclickshowad();
}

void maestro::levelend(int addcoins, float score) {
    ::ps* online = this->online();
    if (!online) return;
    bool single = online->single;
    if (resultcanvas2) resultcanvas2->setEnabled(single);
    if (resultcanvas1) resultcanvas1->setEnabled(!single);
    if (resulttitle) resulttitle->setEnabled(!riderdown);
    if (newbest) newbest->setActive(false);
    if (single) setText(resultsingle, riderdown ? kNoFinish : numfmt::f2(score));
    std::string name = playername ? playername->text : std::string();
    // Must come before the award below, which looks for this score among the place times held by
    // ps. With the rider down neither call is made, so the run takes no place.
    if (!riderdown) {
        online->sendfinish(name, score);
        online->finishseq(name, score);
    }
    setLoop(false);
    setActive(pauseb, false);
    finished = true;
    if (result && c1) result->setPosition(c1->object().position());
    game().time().timeScale = 0;
    setActive(result, true);
    // Counts from 0 at the first level scene, to match the indexes of score0.
    int slot = game().scenes().activeIndex() - names::kFirstLevelIndex;
    if (riderdown) {
        nofinish(slot);
        return;
    }
    int award = addcoins;
    if (single) {
        award += kSingleAward;
    } else {
        const float placed[4] = {online->firstt, online->secondt, online->thirdt, online->fourtht};
        // The first match wins, so equal times earn the better place's coins. 12 collected coins
        // and a second place give 12 + 15 = 27; a score that matches no place adds nothing.
        for (int k = 0; k < 4; ++k)
            if (score == placed[k]) {
                award += kPlaceAward[k];
                break;
            }
    }
    coins += award;
    setText(coinst, numfmt::coins(coins));
    setText(coinssingle, numfmt::coins(coins));
    if (slot < 0 || slot >= names::kLevelCount) {
        // Not a level of the build list: there is no best time to keep.
        game().log().line("maestro: level end outside the levels (build index " +
                          std::to_string(game().scenes().activeIndex()) + ")");
        return;
    }
    float best = slot < static_cast<int>(score0.size()) ? score0[static_cast<size_t>(slot)] : 0.f;
    // 0 means no time yet, so a first finish counts as beaten, while equalling the best does not.
    const bool beaten = best == 0 || score < best;
    // From here score is the time to keep. With a best of 42.5, a run of 45 shows, saves and posts
    // 42.5, and a run of 40 stays 40.
    if (best <= score && best != 0) score = best;
    showbest(score, beaten);
    // Written even when the best time stands, because the coins have changed.
    if (auto* writer = save ? save->get<saveman>() : nullptr)
        writer->finishlevel({coins, pname, upgrades}, {slot, score});
    // Leaderboard levels count from 1, slots from 0.
    postbest(score, slot + 1);
}

// The scooter left the finish zone without its rider: no time, no place, no coins, no best
// time and no save. The balance shown is the one the save file keeps, since continues bought
// in this run are only paid by a finish.
void maestro::nofinish(int slot) {
    const int kept = data ? data->coins : coins;
    setText(coinst, numfmt::coins(kept));
    setText(coinssingle, numfmt::coins(kept));
    // False as well when no times were read, and showbest() then gets 0 and prints the dash.
    const bool level = slot >= 0 && slot < static_cast<int>(score0.size());
    showbest(level ? score0[static_cast<size_t>(slot)] : 0.f, false);
    game().log().line(
        "maestro: the scooter crossed the finish with the rider down: no finish, nothing saved");
}

void maestro::showbest(float best, bool beaten) {
    setText(resultbest, best > 0 ? "BEST " + numfmt::f2(best) : std::string("BEST -"));
    if (newbest) newbest->setActive(beaten);
}

// The level's best time, in whole milliseconds, to its leaderboard.
void maestro::postbest(float best, int level) {
    if (::ps* online = this->online())
        online->addscoretoleaderboard(static_cast<std::int64_t>(best * 1000.0f), level);
}

void maestro::clickAndIntro() const {
    if (auto* a = audio()) {
        a->clicksound();
        // Starts the intro only if the music source does not already hold that clip, so a second
        // call does not begin it again.
        if (!a->music || a->music->clip() != a->intromusic) a->playintro();
    }
}

void maestro::finishquit() {
    ::ps* online = this->online();
    if (online && !online->single)
        online->finishlevel();
    else
        game().scenes().load(names::kLevelsScene);
    if (auto* ads = adman ? adman->get<admanager>() : nullptr) ads->showinter();
    setLoop(false);
    clickAndIntro();
    if (online) online->finishlevel();
    if (auto* a = audio(); a && (!a->music || a->music->clip() != a->intromusic)) a->playintro();
}

// The strings are names of their own, separate from the C++ members, so renaming a member must not
// change its string. Members filled while the race runs, such as dj, save and coins, have no
// entry.
void registerMaestroType(engine::TypeRegistry& types) {
    types.add<maestro>("maestro")
        .field("pauseb", &maestro::pauseb)
        .field("play", &maestro::play)
        .field("quit", &maestro::quit)
        .field("restart", &maestro::restart)
        .field("panel", &maestro::panel)
        .field("panel2", &maestro::panel2)
        .field("player", &maestro::player)
        .field("playername", &maestro::playername)
        .field("result", &maestro::result)
        .field("result1", &maestro::result1)
        .field("result2", &maestro::result2)
        .field("result3", &maestro::result3)
        .field("result4", &maestro::result4)
        .field("result1t", &maestro::result1t)
        .field("result2t", &maestro::result2t)
        .field("result3t", &maestro::result3t)
        .field("result4t", &maestro::result4t)
        .field("coinst", &maestro::coinst)
        .field("c1", &maestro::c1)
        .field("paypanel", &maestro::paypanel)
        .field("paycoins", &maestro::paycoins)
        .field("waist", &maestro::waist)
        .field("torso", &maestro::torso)
        .field("tib", &maestro::tib)
        .field("bikebody", &maestro::bikebody)
        .field("player2", &maestro::player2)
        .field("player3", &maestro::player3)
        .field("player4", &maestro::player4)
        .field("player2name", &maestro::player2name)
        .field("player3name", &maestro::player3name)
        .field("player4name", &maestro::player4name)
        .field("resultcanvas1", &maestro::resultcanvas1)
        .field("resultcanvas2", &maestro::resultcanvas2)
        .field("resultsingle", &maestro::resultsingle)
        .field("coinssingle", &maestro::coinssingle)
        .field("resulttitle", &maestro::resulttitle)
        .field("resultbest", &maestro::resultbest)
        .field("newbest", &maestro::newbest)
        .field("yes", &maestro::yes)
        .op("pause", &maestro::pause)
        .op("unpause", &maestro::unpause)
        .op("quitlevel", &maestro::quitlevel)
        .op("restartlevel", &maestro::restartlevel)
        .op("payforhealth", &maestro::payforhealth)
        .op("yespay", &maestro::yespay)
        .op("nopay", &maestro::nopay)
        .op("showad", &maestro::showad)
        .op("finishquit", &maestro::finishquit);
}
