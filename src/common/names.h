#pragma once
// Names shared between the code and the scenes: tags, object names, scenes.

namespace names {

// Tags.
inline constexpr const char* kPlayerTag = "Player";           // the scooter
inline constexpr const char* kRaceControllerTag = "maestro";  // the race controller's object
inline constexpr const char* kOnlineRaceTag = "ps";           // the online play object
inline constexpr const char* kAdManagerTag = "adman";         // the ad manager's object
inline constexpr const char* kFinishTag = "finish";           // the finish zone
inline constexpr const char* kCoinTag = "coin";               // a coin
inline constexpr const char* kGroundTag = "ground";           // geometry that makes the rider fall
inline constexpr const char* kCarTag = "car";                 // a traffic car
inline constexpr const char* kRedLightTag = "red light";
inline constexpr const char* kUntagged = "Untagged";
inline constexpr const char* kCheckpointTag =
    "pinsst";  // zones that slow the police and end its chase
inline constexpr const char* kUpLongTag = "uplongst";  // ramp zones that lift traffic cars
inline constexpr const char* kUpShortTag = "upshortst";
inline constexpr const char* kUpCurveTag = "upcurvest";

// Persistent objects.
inline constexpr const char* kOnlineRaceObject = "ps";
inline constexpr const char* kAudioManagerObject = "audioman";
inline constexpr const char* kSaveManagerObject = "saveman";
inline constexpr const char* kAdManagerObject = "ADmanager";

// Scenes.
inline constexpr const char* kStartScene = "Start";
inline constexpr const char* kLevelsScene = "levels";
inline constexpr int kMainMenuIndex = 1;
inline constexpr int kLevelSelectIndex = 2;
inline constexpr int kFirstLevelIndex = 3;  // level 1's build index; the levels follow in order
inline constexpr int kLevelCount = 20;

// The build index of level n (1 to kLevelCount), and the level whose scene is at a build index.
constexpr int levelIndex(int level) {
    return kFirstLevelIndex + level - 1;
}
constexpr int levelAt(int index) {
    return index - kFirstLevelIndex + 1;
}

}  // namespace names
