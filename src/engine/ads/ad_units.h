#pragma once
// The identifiers the ads service issued for this game, as build settings.

namespace engine::ads {

inline constexpr const char* kAppId = SCOOTER_AD_APP_ID;                        // the app
inline constexpr const char* kBannerUnit = SCOOTER_AD_BANNER_UNIT;              // the banner
inline constexpr const char* kInterstitialUnit = SCOOTER_AD_INTERSTITIAL_UNIT;  // the interstitial
inline constexpr const char* kRewardedUnit = SCOOTER_AD_REWARDED_UNIT;  // the rewarded video

}  // namespace engine::ads
