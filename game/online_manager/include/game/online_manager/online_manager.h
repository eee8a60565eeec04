// The online manager's fields that the race code reads: the local player
// record, the local position record and the session word of the online
// race, with the small accessors the race code calls. The manager's other
// fields come with the session code.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace game {

// Offsets within the OnlineManager.
inline constexpr uint32_t kOnlineTransportOffset = 24;        // the session transport object
inline constexpr uint32_t kOnlineHostOffset = 52;
inline constexpr uint32_t kOnlineLocalPlayerOffset = 152;     // a PlayerRecord (96 bytes)
inline constexpr uint32_t kOnlineRemotePlayersOffset = 248;   // the remote PlayerRecord array
inline constexpr uint32_t kPeerDistanceTableOffset = 276;     // 15 x 15 floats, row-major
inline constexpr uint32_t kOnlineStartStyleOffset = 1184;     // the session's start style: 0, 1 or 2
inline constexpr uint32_t kOnlineCatchUpLevelOffset = 1220;
inline constexpr uint32_t kOnlinePeerStatesOffset = 1292;     // the remote PlayerNetState array
inline constexpr uint32_t kOnlineSessionWordOffset = 1224;
inline constexpr uint32_t kOnlinePositionRecordOffset = 1244;  // a PlayerNetState (48 bytes)

// The participants of an online race: the local player and 14 remote ones.
inline constexpr int32_t kOnlineParticipants = 15;
inline constexpr int32_t kRemotePlayerRecords = 14;
inline constexpr uint32_t kPlayerRecordSize = 96;
inline constexpr uint32_t kPlayerNetStateSize = 48;

// Offsets within a PlayerRecord and a PlayerNetState.
inline constexpr uint32_t kPlayerRecordStampOffset = 36;  // race frame of the last record, or below 0
inline constexpr uint32_t kPlayerRecordIdOffset = 48;     // u64, 0 = empty slot
inline constexpr uint32_t kPlayerRecordStateOffset = 80;
inline constexpr uint32_t kPlayerRecordRoleOffset = 84;  // 1 drives a car, 2 takes part without one
// The participant state in which positions are exchanged.
inline constexpr uint32_t kPlayerStateRacing = 7;
// Stamps below 0: nothing to apply (-1), dropped after a silence (-2), gone (-3 or less).
inline constexpr int32_t kStampNothing = -1;
inline constexpr int32_t kStampDropped = -2;
inline constexpr int32_t kStampGone = -3;
// A PlayerNetState's race state (+4: 2 or 8 racing, 3 finished, 5 retired,
// 0 race over), reported time and reported result.
inline constexpr uint32_t kPlayerNetStateRaceStateOffset = 4;
inline constexpr uint32_t kPlayerNetStateTimeOffset = 32;
inline constexpr uint32_t kPlayerNetStateResultOffset = 36;
inline constexpr uint32_t kPlayerNetStateXOffset = 40;
inline constexpr uint32_t kPlayerNetStateZOffset = 44;

// The distances between the participants, filled by the race step each
// frame of an online race: entry (i, j) is participant j's distance from
// participant i; the send credits are computed from it.
struct PeerDistanceTable {
  be<float> entries[kOnlineParticipants][kOnlineParticipants];
};
static_assert(sizeof(PeerDistanceTable) == 900);

// Player roles.
inline constexpr uint32_t kPlayerRoleDriver = 1;
inline constexpr uint32_t kPlayerRoleWithoutCar = 2;

uint32_t OnlineManagerGet24(uint32_t manager);
// The host word: non-zero on the session host.
uint32_t OnlineManagerGet52(uint32_t manager);
uint32_t OnlineManagerGet248(uint32_t manager);
// The manager's state word (+96): 0 while offline.
uint32_t OnlineManagerGet96(uint32_t manager);
// The sub-state word (+100).
uint32_t OnlineManagerGet100(uint32_t manager);
// The class of the manager's state: 2 for states 0, 4, 8 and 16, 4 for 5,
// 9 and 17, 1 for the others.
int32_t GetOnlineStateClass(uint32_t manager);
// [stand-in] Leaving the online session: the transport is not built, so the
// two calls only count themselves (logged once): BeginLeaveSession (the
// transport's session active: release its voice and peer lists and start
// leaving) and EndOnlineSession (close the session and the local player
// state).
void EndOnlineSession(uint32_t manager);
void BeginLeaveSession(uint32_t manager);
struct OnlineLeaveCalls {
  int ends = 0;
  int leaves = 0;
};
OnlineLeaveCalls& OnlineLeaveCallCounts();
int32_t OnlineManagerGet1184(uint32_t manager);
int32_t OnlineManagerGet1220(uint32_t manager);
uint32_t OnlineManagerGet1224(uint32_t manager);
uint32_t OnlineManagerGet1292(uint32_t manager);
// The address of the local PlayerRecord (+152) and of the local position
// record (+1244).
uint32_t OnlineManagerMember152(uint32_t manager);
uint32_t OnlineManagerMember1244(uint32_t manager);
uint64_t PlayerRecordGet48(uint32_t record);
uint32_t PlayerRecordGet80(uint32_t record);
uint32_t PlayerRecordGet84(uint32_t record);
void PlayerRecordSet80(uint32_t record, uint32_t value);
// The reported time (+32) and result (+36) of a PlayerNetState.
void PlayerNetStateSet32(uint32_t record, int32_t value);
void PlayerNetStateSet36(uint32_t record, int32_t value);
float PlayerNetStateGetF40(uint32_t record);
float PlayerNetStateGetF44(uint32_t record);
void PlayerNetStateSetF40(uint32_t record, float x);
void PlayerNetStateSetF44(uint32_t record, float z);
// Updates the remote players' send credits from the distance table; returns
// 1 (the race step sends only then). The session code is not built yet: no
// credit changes here.
int32_t ProcessNetplayerRecords(uint32_t manager);
// The end of an online race on the session host: the players' results from
// the standings (ProcessPlayerRecordsForRace), then the status message to
// every peer (SendMessageToPeers). The session code is not built yet: both
// only count their calls (logged once).
void ProcessPlayerRecordsForRace(uint32_t manager);
void SendMessageToPeers(uint32_t manager);
struct OnlineResultCalls {
  int results = 0;
  int sends = 0;
};
OnlineResultCalls& OnlineResultCallCounts();
// Stores the value in word +56 of the object (also the scene nodes' mode word).
void OnlineManagerSet56(uint32_t object, uint32_t value);

}  // namespace game
