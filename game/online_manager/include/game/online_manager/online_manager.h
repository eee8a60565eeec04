// The online manager's fields that the race code reads: the local player
// record, the local position record and the session word of the online
// race, with the small accessors the race code calls. The manager's other
// fields come with the session code.
#pragma once

#include <cstdint>

namespace game {

// Offsets within the OnlineManager.
inline constexpr uint32_t kOnlineLocalPlayerOffset = 152;     // a PlayerRecord (96 bytes)
inline constexpr uint32_t kOnlineSessionWordOffset = 1224;
inline constexpr uint32_t kOnlinePositionRecordOffset = 1244;  // a PlayerNetState (48 bytes)

// Offsets within a PlayerRecord and a PlayerNetState.
inline constexpr uint32_t kPlayerRecordRoleOffset = 84;  // 1 drives a car, 2 takes part without one
inline constexpr uint32_t kPlayerNetStateXOffset = 40;
inline constexpr uint32_t kPlayerNetStateZOffset = 44;

// Player roles.
inline constexpr uint32_t kPlayerRoleDriver = 1;
inline constexpr uint32_t kPlayerRoleWithoutCar = 2;

uint32_t OnlineManagerGet1224(uint32_t manager);
// The address of the local PlayerRecord (+152) and of the local position
// record (+1244).
uint32_t OnlineManagerMember152(uint32_t manager);
uint32_t OnlineManagerMember1244(uint32_t manager);
uint32_t PlayerRecordGet84(uint32_t record);
void PlayerNetStateSetF40(uint32_t record, float x);
void PlayerNetStateSetF44(uint32_t record, float z);
// Stores the value in word +56 of the object (also the scene nodes' mode word).
void OnlineManagerSet56(uint32_t object, uint32_t value);

}  // namespace game
