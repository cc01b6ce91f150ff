#include "engine/ads/local_interstitial.h"

#include "engine/ads/house_ad.h"
#include "engine/ads/local_ads.h"
#include "engine/core/game.h"

namespace engine::ads {

LocalInterstitial::LocalInterstitial(LocalAds& ads, std::string unitId)
    : ads_(ads), unitId_(std::move(unitId)) {}

void LocalInterstitial::load(const AdRequest&) {
    // Loading or loaded already, or shown: an interstitial serves one ad.
    if (state_ != State::Empty) return;
    state_ = State::Loading;
    std::weak_ptr<LocalInterstitial> self = weak_from_this();
    ads_.load(unitId_, [self](bool filled, const std::string& failure) {
        auto ad = self.lock();
        if (!ad) return;
        ad->state_ = filled ? State::Loaded : State::Empty;
        if (!filled) ad->ads_.game().log().line("Interstitial ad failed to load : " + failure);
    });
}

void LocalInterstitial::show() {
    if (state_ != State::Loaded) {
        ads_.game().log().line("Interstitial ad is not ready yet");
        return;
    }
    // The ad keeps itself alive on screen even if the game lets go of it.
    auto self = shared_from_this();
    auto onClose = [self] {
        self->showing_ = false;
        self->ads_.dismiss();
        self->ads_.game().post([self] { self->closed_.emit(); });
    };
    if (!ads_.present(
            std::make_unique<HouseAd>(ads_.screen(), ads_.gameName(), ads_.houseArt(), onClose))) {
        ads_.game().log().line("Interstitial ad not shown: another ad is on screen");
        return;
    }
    state_ = State::Spent;
    showing_ = true;
}

}  // namespace engine::ads
