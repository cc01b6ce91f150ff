#include "app/gametypes.h"

#include "ads/admanager.h"
#include "audio/audioman.h"
#include "online/ps.h"
#include "race/maestro.h"
#include "rider/Player.h"
#include "rider/followers.h"
#include "rider/tib.h"
#include "save/saveman.h"

namespace app {

void registerGameTypes(engine::TypeRegistry& types) {
    registerPsType(types);
    registerAudiomanType(types);
    registerMaestroType(types);
    registerPlayerType(types);
    registerFollowerTypes(types);
    registerTibType(types);
    registerSavemanType(types);
    registerAdmanagerType(types);
}

}  // namespace app
