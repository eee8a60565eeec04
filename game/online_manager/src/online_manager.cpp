#include "game/online_manager/online_manager.h"

#include "game/support/guest.h"

namespace game {

uint32_t OnlineManagerGet1224(uint32_t manager) { return Load<uint32_t>(manager + kOnlineSessionWordOffset); }
uint32_t OnlineManagerMember152(uint32_t manager) { return manager + kOnlineLocalPlayerOffset; }
uint32_t OnlineManagerMember1244(uint32_t manager) { return manager + kOnlinePositionRecordOffset; }
uint32_t PlayerRecordGet84(uint32_t record) { return Load<uint32_t>(record + kPlayerRecordRoleOffset); }
void PlayerNetStateSetF40(uint32_t record, float x) { Store<float>(record + kPlayerNetStateXOffset, x); }
void PlayerNetStateSetF44(uint32_t record, float z) { Store<float>(record + kPlayerNetStateZOffset, z); }
void OnlineManagerSet56(uint32_t object, uint32_t value) { Store<uint32_t>(object + 56, value); }

}  // namespace game
