#pragma once
// The local network's one rewarded video. A load for an ad unit fetches the
// 5-second video; shown, it grants 5 "coins" when watched to the end. Every
// notification runs on the frame after the event that caused it.

#include <string>

#include "engine/ads/ads.h"

namespace engine::ads {

class LocalAds;

class LocalRewarded : public RewardedVideo {
  public:
    explicit LocalRewarded(LocalAds& ads) : ads_(ads) {}

    void load(const AdRequest& request, const std::string& unitId) override;
    bool isLoaded() const override { return loaded_; }
    void show() override;
    Connection onLoaded(std::function<void()> h) override {
        return loadedSignal_.connect(std::move(h));
    }
    Connection onFailedToLoad(std::function<void(const std::string&)> h) override {
        return failedSignal_.connect(std::move(h));
    }
    Connection onRewarded(std::function<void(double, const std::string&)> h) override {
        return rewardedSignal_.connect(std::move(h));
    }
    Connection onClosed(std::function<void()> h) override {
        return closedSignal_.connect(std::move(h));
    }
    std::string describe() const override;

    bool loading() const { return loading_; }
    // True from show() until the player closes it.
    bool showing() const { return showing_; }

  private:
    LocalAds& ads_;
    std::string unitId_;  // the unit of the last load
    bool loading_ = false;
    bool loaded_ = false;
    bool showing_ = false;
    Signal<> loadedSignal_;
    Signal<std::string> failedSignal_;
    Signal<double, std::string> rewardedSignal_;
    Signal<> closedSignal_;
};

}  // namespace engine::ads
