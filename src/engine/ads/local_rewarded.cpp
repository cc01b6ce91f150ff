/*
 * Holds one rewarded video from request to reward and reports the outcomes by signal. load() sets
 * the flag that show() needs and then spends, so every showing takes a fresh load. The video's
 * callbacks post reward and close to the game instead of emitting from inside the ad.
 */
#include "engine/ads/local_rewarded.h"

#include "engine/ads/local_ads.h"
#include "engine/ads/reward_video.h"
#include "engine/core/game.h"

namespace engine::ads {

void LocalRewarded::load(const AdRequest&, const std::string& unitId) {
    // A request while one is under way joins it: one answer for both.
    if (loading_) return;
    if (loaded_) {
        // The video on hand serves this request too.
        ads_.game().post([this] { loadedSignal_.emit(); });
        return;
    }
    // Raised before the call, so that even an immediate answer finds it set and clears it.
    loading_ = true;
    unitId_ = unitId;
    ads_.load(unitId, [this](bool filled, const std::string& failure) {
        loading_ = false;
        loaded_ = filled;
        if (filled)
            loadedSignal_.emit();
        else
            failedSignal_.emit(failure);
    });
}

void LocalRewarded::show() {
    if (!loaded_) {
        ads_.game().log().line("Rewarded video is not ready yet");
        return;
    }
    Game& game = ads_.game();
    auto onWatched = [this, &game] {
        game.post([this] { rewardedSignal_.emit(LocalAds::kRewardAmount, LocalAds::kRewardType); });
    };
    auto onClose = [this, &game] {
        showing_ = false;
        ads_.dismiss();
        game.post([this] { closedSignal_.emit(); });
    };
    // The flags change only once present() accepts the video: a refusal leaves it loaded for a
    // later show().
    if (!ads_.present(std::make_unique<RewardVideo>(ads_.screen(), ads_.houseArt(),
                                                    LocalAds::kRewardAmount, LocalAds::kRewardType,
                                                    onWatched, onClose))) {
        game.log().line("Rewarded video not shown: another ad is on screen");
        return;
    }
    loaded_ = false;
    showing_ = true;
}

std::string LocalRewarded::describe() const {
    // A new load may run while a video is on screen; showing wins here.
    const char* state = showing_ ? "showing" : loaded_ ? "loaded" : loading_ ? "loading" : "empty";
    return "LocalRewardedVideo (unit " + unitId_ + ", " + state + ")";
}

}  // namespace engine::ads
