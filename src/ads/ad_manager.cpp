#include "ads/ad_manager.h"

#include <charconv>

#include "common/names.h"
#include "engine/core/game.h"
#include "engine/core/registry.h"

namespace {

// A number as the log shows it by default: the shortest text that reads back
// as the same value ("5", "2.5").
std::string defaultFormat(double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

}  // namespace

engine::ads::AdsPlatform* AdManager::ads() const {
    return game().platform<engine::ads::AdsPlatform>();
}

void AdManager::awake() {
    // One ad manager per game: the object comes with a scene that may be
    // loaded again, and a second copy would double every request and reward.
    for (engine::Component* c : game().scene().components()) {
        if (c == this || !c || !c->awoken() || c->object().destroyed()) continue;
        if (dynamic_cast<AdManager*>(c)) {
            duplicate_ = true;
            game().scene().destroy(&object());
            return;
        }
    }
    object().keepOnLoad();
    if (auto* service = ads())
        service->initialise(appID);
    else
        game().log().line("admanager: no ads platform; ads are off");
}

void AdManager::start() {
    engine::ads::AdsPlatform* service = ads();
    if (duplicate_ || !service) return;
    rewardad = &service->rewardedVideo();
    renewInterstitial();
    if (game().scenes().activeIndex() == names::kMainMenuIndex)
        requestbanner();
    else
        bannerPending_ = true;
    rewarded = false;
    requestad();
    handlers_.push_back(rewardad->onLoaded([this] { videoloaded(); }));
    handlers_.push_back(
        rewardad->onFailedToLoad([this](const std::string& m) { videofailedtoload(m); }));
    handlers_.push_back(rewardad->onRewarded(
        [this](double amount, const std::string& type) { videorewarded(amount, type); }));
    handlers_.push_back(rewardad->onClosed([this] { videoclosed(); }));
    handlers_.push_back(inter->onClosed([this] { interstitialclosed(); }));
}

void AdManager::update() {
    if (!bannerPending_ || game().scenes().activeIndex() != names::kMainMenuIndex) return;
    bannerPending_ = false;
    requestbanner();
}

void AdManager::renewInterstitial() {
    inter = ads()->createInterstitial(Interstitialid);
    inter->load(engine::ads::AdRequest{});
}

void AdManager::requestbanner() {
    engine::ads::AdsPlatform* service = ads();
    if (!service) return;
    // A banner requested earlier stays as it is.
    banner = service->createBanner(bannerID, engine::ads::BannerSize::Standard,
                                   engine::ads::BannerPosition::Bottom);
    banner->load(engine::ads::AdRequest{});
    banner->show();
}

void AdManager::onclickshowbanner() {
    requestbanner();
}

void AdManager::hidebanner() {
    // Without a banner, or with one already destroyed, nothing is on screen.
    if (!banner) return;
    banner->hide();
    banner->destroy();
}

void AdManager::requestad() {
    if (rewardad) rewardad->load(engine::ads::AdRequest{}, rewardID);
}

void AdManager::onclickshowad() {
    if (rewardad && rewardad->isLoaded()) {
        rewardad->show();
    } else {
        requestad();
        game().log().line("reward not loaded");
    }
}

void AdManager::showinter() {
    if (!ads()) {
        game().scenes().load(names::kLevelsScene);
        return;
    }
    if (inter && inter->isLoaded()) {
        inter->show();
        renewInterstitial();
    } else {
        renewInterstitial();
        game().scenes().load(names::kLevelsScene);
    }
}

void AdManager::videoloaded() {
    game().log().line("Rewarded Video ad loaded successfully");
}

void AdManager::videofailedtoload(const std::string& message) {
    game().log().line("Failed to load rewarded video ad : " + message);
}

void AdManager::videorewarded(double amount, const std::string& type) {
    rewarded = true;
    game().log().line("You have been rewarded with " + defaultFormat(amount) + " " + type);
    game().log().line(rewardad ? rewardad->describe() : std::string("no rewarded video"));
}

void AdManager::videoclosed() {
    game().log().line("Rewarded video has closed");
    requestad();
}

void AdManager::interstitialclosed() {}

void registerAdManagerType(engine::TypeRegistry& types) {
    types.add<AdManager>("admanager")
        .field("videoad", &AdManager::videoad)
        .op("onclickshowbanner", &AdManager::onclickshowbanner)
        .op("onclickshowad", &AdManager::onclickshowad)
        .op("hidebanner", &AdManager::hidebanner)
        .op("showinter", &AdManager::showinter);
}
