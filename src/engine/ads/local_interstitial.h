#pragma once
// An interstitial of the local network: the house ad, loaded once and shown
// once. Closing it is announced on the frame after.

#include <string>

#include "engine/ads/ads.h"

namespace engine::ads {

class LocalAds;

class LocalInterstitial : public Interstitial,
                          public std::enable_shared_from_this<LocalInterstitial> {
  public:
    LocalInterstitial(LocalAds& ads, std::string unitId);

    void load(const AdRequest& request) override;
    bool isLoaded() const override { return state_ == State::Loaded; }
    void show() override;
    Connection onClosed(std::function<void()> handler) override {
        return closed_.connect(std::move(handler));
    }

    // True from show() until the player closes it.
    bool showing() const { return showing_; }

  private:
    enum class State { Empty, Loading, Loaded, Spent };

    LocalAds& ads_;
    std::string unitId_;
    State state_ = State::Empty;
    bool showing_ = false;
    Signal<> closed_;
};

}  // namespace engine::ads
