/*
 * Hands one type registry through a fixed list of calls, a function for each component or small
 * family of components, each declared by a header included below. The function has no state and no
 * branches of its own, so what a type is called and how it is built is settled inside the function
 * it calls.
 */
#include "app/gametypes.h"

#include "actors/fourth_place_racer.h"
#include "actors/police_car.h"
#include "actors/police_lights.h"
#include "actors/third_place_racer.h"
#include "actors/traffic_car.h"
#include "actors/traffic_light.h"
#include "ads/ad_manager.h"
#include "audio/audio_manager.h"
#include "menus/game_settings.h"
#include "menus/level_select.h"
#include "menus/main_menu.h"
#include "menus/menu_drift.h"
#include "menus/my_levels.h"
#include "menus/screens.h"
#include "online/achievements.h"
#include "online/online_race.h"
#include "race/race_controller.h"
#include "race/touch_controls.h"
#include "rider/fall_sensor.h"
#include "rider/followers.h"
#include "rider/ride_effects.h"
#include "rider/ride_sound.h"
#include "rider/rider_pose.h"
#include "rider/scooter.h"
#include "rider/suspension.h"
#include "save/save_manager.h"

namespace app {

// The registry is passed by reference and filled in place, so this has to run before a scene that
// names one of these types is loaded. A component with a new registration function also needs its
// call here, besides its include above.
void registerGameTypes(engine::TypeRegistry& types) {
    registerOnlineRaceType(types);
    registerAchievementTrackerType(types);
    registerAudioManagerType(types);
    registerRaceControllerType(types);
    registerTouchControlsType(types);
    registerScooterType(types);
    registerFollowerTypes(types);
    registerRideSoundType(types);
    registerRideEffectsType(types);
    registerRiderPoseType(types);
    registerSuspensionType(types);
    registerFallSensorType(types);
    registerSaveManagerType(types);
    registerAdManagerType(types);
    registerMainMenuType(types);
    registerLevelSelectType(types);
    registerMyLevelsType(types);
    registerScreenTypes(types);
    registerSettingsTypes(types);
    registerMenuDriftType(types);
    registerPoliceCarType(types);
    registerTrafficCarType(types);
    registerTrafficLightType(types);
    registerPoliceLightsType(types);
    registerThirdPlaceRacerType(types);
    registerFourthPlaceRacerType(types);
}

}  // namespace app
