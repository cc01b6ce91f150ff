/*
 * Keeps one banner's strip on the game's overlay list exactly while it is loaded, wanted and not
 * destroyed. The other methods change those flags and call refresh(), so show() and load() work in
 * either order.
 */
#include "engine/ads/local_banner.h"

#include "engine/ads/local_ads.h"
#include "engine/core/game.h"

namespace engine::ads {

LocalBanner::LocalBanner(LocalAds& ads, std::string unitId, BannerPosition position)
    : ads_(ads),
      unitId_(std::move(unitId)),
      strip_(ads.screen(), position, ads.gameName(), ads.houseArt()) {}

void LocalBanner::load(const AdRequest&) {
    if (destroyed_ || loading_) return;
    loading_ = true;
    // A weak pointer, so a waiting load does not keep a released banner alive; weak_from_this
    // needs the shared owner createBanner gives it.
    std::weak_ptr<LocalBanner> self = weak_from_this();
    ads_.load(unitId_, [self](bool filled, const std::string& failure) {
        auto b = self.lock();
        if (!b || b->destroyed_) return;
        b->loading_ = false;
        if (filled) {
            b->loaded_ = true;
            b->refresh();
        } else {
            b->ads_.game().log().line("Banner ad failed to load : " + failure);
        }
    });
}

void LocalBanner::show() {
    wanted_ = true;
    refresh();
}

void LocalBanner::hide() {
    wanted_ = false;
    refresh();
}

void LocalBanner::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    // The overlay list points at strip_, a member, so it must come off before the release.
    refresh();
    ads_.releaseBanner(this);  // may free this object: nothing after it
}

void LocalBanner::refresh() {
    bool on = loaded_ && wanted_ && !destroyed_;
    if (on == onScreen_) return;
    onScreen_ = on;
    if (on)
        ads_.game().addOverlay(&strip_);
    else
        ads_.game().removeOverlay(&strip_);
}

}  // namespace engine::ads
