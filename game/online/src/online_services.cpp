#include "game/online/online_services.h"

#include "game/support/stand_in.h"

namespace game {

void StartOnlineServices() { LogStandInCall("Online services", "start"); }

void StopOnlineServices() { LogStandInCall("Online services", "stop"); }

}  // namespace game
