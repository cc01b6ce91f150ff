#include "app/gametypes.h"

#include "actors/ai4.h"
#include "actors/aicars.h"
#include "actors/donutsguy.h"
#include "actors/lightpole.h"
#include "actors/police.h"
#include "actors/policelook.h"
#include "ads/admanager.h"
#include "audio/audioman.h"
#include "menus/drift.h"
#include "menus/gamesettings.h"
#include "menus/levelmaestro.h"
#include "menus/mastermaestro.h"
#include "menus/screens.h"
#include "online/achievements.h"
#include "online/online_race.h"
#include "race/race_controller.h"
#include "race/touchcontrols.h"
#include "rider/fall_sensor.h"
#include "rider/followers.h"
#include "rider/scooter.h"
#include "save/saveman.h"

namespace app {

void registerGameTypes(engine::TypeRegistry& types) {
    registerOnlineRaceType(types);
    registerAchievementsType(types);
    registerAudiomanType(types);
    registerRaceControllerType(types);
    registerTouchcontrolsType(types);
    registerScooterType(types);
    registerFollowerTypes(types);
    registerFallSensorType(types);
    registerSavemanType(types);
    registerAdmanagerType(types);
    registerMastermaestroType(types);
    registerLevelmaestroType(types);
    registerScreenTypes(types);
    registerSettingsTypes(types);
    registerDriftType(types);
    registerPoliceType(types);
    registerAicarsType(types);
    registerLightpoleType(types);
    registerPolicelookType(types);
    registerDonutsguyType(types);
    registerAi4Type(types);
}

}  // namespace app
