// The online manager: the records of the players of an online session (one
// PlayerRecord and one PlayerNetState each, the local player and 14 remote
// slots), the session's state words and settings, the race order, the
// distances between the racing cars and a queue of notices for the front
// end; the accessors the other subsystems use, the online state machine and
// the race's net player records.
//
// Participants are numbered 0 to 14: 0 the local player, p = 1 .. 14 the
// remote slot p - 1, which is slot p of the session transport's peer table.
// A remote slot is present when its player record's xuid is not 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/overlapped.h"
#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kOnlineParticipants = 15;
inline constexpr int32_t kRemotePlayerRecords = 14;

struct PlayerRecord {
  uint8_t raceData[34];  // the player's car state (cleared at each race start)
  uint8_t unused22[2];
  be<int32_t> slot;      // -1 none; -3 left during a race; -4 left. The race's car-state stamp.
  be<uint32_t> peerId;
  uint8_t unused2C[4];
  be<uint64_t> xuid;     // 0: empty slot
  char name[16];         // zero-terminated
  be<uint32_t> profileByte;  // region index of the player's console (low byte)
  uint8_t flagB;
  uint8_t flagA;
  uint8_t unused4E[2];
  be<int32_t> state;     // player state 0 .. 9
  be<int32_t> role;      // 1 races a car of its own, 2 takes part without one
  be<int32_t> roleIndex; // the remote slot a role-2 player is linked to
  be<uint32_t> unused5C;
};
static_assert(offsetof(PlayerRecord, slot) == 36);
static_assert(offsetof(PlayerRecord, peerId) == 40);
static_assert(offsetof(PlayerRecord, xuid) == 48);
static_assert(offsetof(PlayerRecord, name) == 56);
static_assert(offsetof(PlayerRecord, profileByte) == 72);
static_assert(offsetof(PlayerRecord, flagB) == 76);
static_assert(offsetof(PlayerRecord, flagA) == 77);
static_assert(offsetof(PlayerRecord, state) == 80);
static_assert(offsetof(PlayerRecord, role) == 84);
static_assert(offsetof(PlayerRecord, roleIndex) == 88);
static_assert(sizeof(PlayerRecord) == 96);
inline constexpr uint32_t kPlayerRecordRaceDataSize = 34;

struct PlayerNetState {
  be<float> sendCredit;   // the send accumulator of car-state messages to this player
  be<uint32_t> phase;     // race phase the player reports
  be<int32_t> resultValue;
  be<uint32_t> raceWordA;
  be<uint32_t> raceWordB;
  be<uint32_t> raceWordC;
  be<uint32_t> raceByte;
  be<int32_t> orderEcho;  // -1 none
  be<uint32_t> raceWordD; // the race's reported time
  be<int32_t> raceWordE;  // the race's reported result
  be<float> raceFloatA;   // position x
  be<float> raceFloatB;   // position z
};
static_assert(offsetof(PlayerNetState, phase) == 4);
static_assert(offsetof(PlayerNetState, resultValue) == 8);
static_assert(offsetof(PlayerNetState, orderEcho) == 28);
static_assert(offsetof(PlayerNetState, raceWordD) == 32);
static_assert(offsetof(PlayerNetState, raceWordE) == 36);
static_assert(offsetof(PlayerNetState, raceFloatA) == 40);
static_assert(offsetof(PlayerNetState, raceFloatB) == 44);
static_assert(sizeof(PlayerNetState) == 48);

// A notice for the front end: 1 a player joined, 2 left, 3 a racing player
// dropped out of the race.
struct OnlineEvent {
  be<int32_t> code;
  char name[16];
};
static_assert(sizeof(OnlineEvent) == 20);

// A ring of OnlineEvents: when full, the next push drops the oldest.
struct OnlineEventQueue {
  be<int32_t> readIndex;
  be<int32_t> writeIndex;
  be<int32_t> capacity;
  be<uint32_t> entries;  // capacity x 20 bytes
};
static_assert(sizeof(OnlineEventQueue) == 16);

// A session search result kept by the manager.
struct SearchEntry {
  be<int32_t> index;     // in the transport's result list
  be<uint32_t> result;   // that result's address
};
static_assert(sizeof(SearchEntry) == 8);

// The distances between the participants, filled by the race step each
// frame of an online race: entry (i, j) is participant j's distance from
// participant i; the send credits are computed from it (and it then holds
// weights until the next frame).
struct PeerDistanceTable {
  be<float> entries[kOnlineParticipants][kOnlineParticipants];
};
static_assert(sizeof(PeerDistanceTable) == 900);

struct OnlineManagerBase {
  be<uint32_t> classTable;
  OnlineEventQueue events;
  uint8_t flowByte;       // 1 once a new session started the transport
  uint8_t unused15[3];
  be<uint32_t> transport; // the SessionTransport, owned; 0 when none
  uint8_t joinedByInfo;
  uint8_t raceStarted;
  uint8_t unused1E[2];
  be<int32_t> waitFrames;
  be<uint32_t> sessionFlags;
  be<int32_t> totalSlots;
  be<int32_t> privateSlots;
  be<int32_t> sessionProperty2F;
  be<int32_t> gameType;   // 0 ranked, 1 standard
  be<int32_t> gameMode;
  be<int32_t> context11;
  be<int32_t> context16;
  be<uint32_t> unused44;
  be<uint64_t> publishTime;
  be<uint64_t> timeStamp;
  be<int32_t> searchResultCount;
  be<uint32_t> searchResults;  // SearchEntry array; 0 when none
  be<int32_t> state;           // online state 0 .. 19
  be<int32_t> subState;        // session sub-state 0 .. 7
  be<int32_t> statusSubState;
  be<int32_t> subStateStep;
  console::XOverlapped request;  // the running session start or end
  be<uint32_t> requestResult;
  be<int32_t> sessionPlayerCount;
  be<uint32_t> unused94;
  PlayerRecord localPlayer;
  be<uint32_t> players;        // the first of 14 remote PlayerRecords; 0 when none
  be<uint32_t> unusedFC;
};
static_assert(offsetof(OnlineManagerBase, events) == 4);
static_assert(offsetof(OnlineManagerBase, flowByte) == 20);
static_assert(offsetof(OnlineManagerBase, transport) == 24);
static_assert(offsetof(OnlineManagerBase, joinedByInfo) == 28);
static_assert(offsetof(OnlineManagerBase, raceStarted) == 29);
static_assert(offsetof(OnlineManagerBase, waitFrames) == 32);
static_assert(offsetof(OnlineManagerBase, sessionFlags) == 36);
static_assert(offsetof(OnlineManagerBase, totalSlots) == 40);
static_assert(offsetof(OnlineManagerBase, gameType) == 52);
static_assert(offsetof(OnlineManagerBase, context16) == 64);
static_assert(offsetof(OnlineManagerBase, publishTime) == 72);
static_assert(offsetof(OnlineManagerBase, timeStamp) == 80);
static_assert(offsetof(OnlineManagerBase, searchResultCount) == 88);
static_assert(offsetof(OnlineManagerBase, searchResults) == 92);
static_assert(offsetof(OnlineManagerBase, state) == 96);
static_assert(offsetof(OnlineManagerBase, subState) == 100);
static_assert(offsetof(OnlineManagerBase, statusSubState) == 104);
static_assert(offsetof(OnlineManagerBase, subStateStep) == 108);
static_assert(offsetof(OnlineManagerBase, request) == 112);
static_assert(offsetof(OnlineManagerBase, requestResult) == 140);
static_assert(offsetof(OnlineManagerBase, sessionPlayerCount) == 144);
static_assert(offsetof(OnlineManagerBase, localPlayer) == 152);
static_assert(offsetof(OnlineManagerBase, players) == 248);
static_assert(sizeof(OnlineManagerBase) == 256);

struct OnlineManager {
  OnlineManagerBase base;
  uint8_t hostSubState;
  uint8_t ownOrder;
  uint8_t raceOrder[kOnlineParticipants];  // 0xFF none
  uint8_t orderEnd;
  uint8_t unused112[2];
  PeerDistanceTable distances;
  be<int32_t> sessionProperty12;
  be<int32_t> publishedProperty12;
  be<int32_t> context12;   // the session's start style: 0, 1 or 2
  be<int32_t> context13;
  be<int32_t> context9;
  be<int32_t> context18;
  be<int32_t> publishedContext18;
  be<int32_t> context10;
  be<int32_t> context17;
  be<int32_t> publishedContext17;
  be<int32_t> context2;
  be<int32_t> context14;   // the catch-up level
  be<int32_t> raceStep;
  be<int32_t> publishedRaceStep;
  be<int32_t> searchStateB;
  be<int32_t> quickMatchState;
  be<uint32_t> unused4D8;
  PlayerNetState localNetState;
  be<uint32_t> netStates;  // the first of 14 remote PlayerNetStates; 0 when none
};
static_assert(offsetof(OnlineManager, hostSubState) == 256);
static_assert(offsetof(OnlineManager, ownOrder) == 257);
static_assert(offsetof(OnlineManager, raceOrder) == 258);
static_assert(offsetof(OnlineManager, orderEnd) == 273);
static_assert(offsetof(OnlineManager, distances) == 276);
static_assert(offsetof(OnlineManager, sessionProperty12) == 1176);
static_assert(offsetof(OnlineManager, context12) == 1184);
static_assert(offsetof(OnlineManager, context14) == 1220);
static_assert(offsetof(OnlineManager, raceStep) == 1224);
static_assert(offsetof(OnlineManager, quickMatchState) == 1236);
static_assert(offsetof(OnlineManager, unused4D8) == 1240);
static_assert(offsetof(OnlineManager, localNetState) == 1244);
static_assert(offsetof(OnlineManager, netStates) == 1292);
static_assert(sizeof(OnlineManager) == 1296);
// The block that message type 9 carries: the host's sub-state, the receiver's
// own race order and the race order.
inline constexpr uint32_t kOnlineSharedBlockOffset = offsetof(OnlineManager, hostSubState);
inline constexpr uint32_t kOnlineSharedBlockSize = 18;
static_assert(offsetof(OnlineManager, orderEnd) + 1 - kOnlineSharedBlockOffset == kOnlineSharedBlockSize);

inline constexpr uint32_t kOnlineManagerSize = sizeof(OnlineManager);
inline OnlineManager& OnlineManagerAt(uint32_t manager) { return *GuestRef<OnlineManager>(manager); }
inline PlayerRecord& PlayerRecordAt(uint32_t record) { return *GuestRef<PlayerRecord>(record); }
inline PlayerNetState& PlayerNetStateAt(uint32_t record) { return *GuestRef<PlayerNetState>(record); }

// Offsets the race code and its tests name.
inline constexpr uint32_t kOnlineTransportOffset = offsetof(OnlineManagerBase, transport);
inline constexpr uint32_t kOnlineGameTypeOffset = offsetof(OnlineManagerBase, gameType);
inline constexpr uint32_t kOnlineManagerStateOffset = offsetof(OnlineManagerBase, state);
inline constexpr uint32_t kOnlineSubStateOffset = offsetof(OnlineManagerBase, subState);
inline constexpr uint32_t kOnlineLocalPlayerOffset = offsetof(OnlineManagerBase, localPlayer);
inline constexpr uint32_t kOnlineRemotePlayersOffset = offsetof(OnlineManagerBase, players);
inline constexpr uint32_t kPeerDistanceTableOffset = offsetof(OnlineManager, distances);
inline constexpr uint32_t kOnlineStartStyleOffset = offsetof(OnlineManager, context12);
inline constexpr uint32_t kOnlineCatchUpLevelOffset = offsetof(OnlineManager, context14);
inline constexpr uint32_t kOnlineSessionWordOffset = offsetof(OnlineManager, raceStep);
inline constexpr uint32_t kOnlinePositionRecordOffset = offsetof(OnlineManager, localNetState);
inline constexpr uint32_t kOnlinePeerStatesOffset = offsetof(OnlineManager, netStates);
inline constexpr uint32_t kPlayerRecordSize = sizeof(PlayerRecord);
inline constexpr uint32_t kPlayerNetStateSize = sizeof(PlayerNetState);
inline constexpr uint32_t kPlayerRecordStampOffset = offsetof(PlayerRecord, slot);
inline constexpr uint32_t kPlayerRecordIdOffset = offsetof(PlayerRecord, xuid);
inline constexpr uint32_t kPlayerRecordStateOffset = offsetof(PlayerRecord, state);
inline constexpr uint32_t kPlayerRecordRoleOffset = offsetof(PlayerRecord, role);
inline constexpr uint32_t kPlayerNetStateRaceStateOffset = offsetof(PlayerNetState, phase);
inline constexpr uint32_t kPlayerNetStateTimeOffset = offsetof(PlayerNetState, raceWordD);
inline constexpr uint32_t kPlayerNetStateResultOffset = offsetof(PlayerNetState, raceWordE);
inline constexpr uint32_t kPlayerNetStateXOffset = offsetof(PlayerNetState, raceFloatA);
inline constexpr uint32_t kPlayerNetStateZOffset = offsetof(PlayerNetState, raceFloatB);

// Player states.
inline constexpr int32_t kPlayerStateEmpty = 0;
inline constexpr int32_t kPlayerStateReady = 5;
inline constexpr int32_t kPlayerStateStarted = 6;
inline constexpr int32_t kPlayerStateRacing = 7;
inline constexpr int32_t kPlayerStateFinished = 8;
inline constexpr int32_t kPlayerStateEnding = 9;
// Player record slots and car-state stamps below 0: nothing to apply (-1),
// dropped after a silence (-2), gone (-3 or less: left during a race).
inline constexpr int32_t kStampNothing = -1;
inline constexpr int32_t kStampDropped = -2;
inline constexpr int32_t kStampGone = -3;
inline constexpr int32_t kSlotLeft = -4;
// Player roles.
inline constexpr int32_t kPlayerRoleDriver = 1;
inline constexpr int32_t kPlayerRoleWithoutCar = 2;
// Online event codes.
inline constexpr int32_t kOnlineEventJoined = 1;
inline constexpr int32_t kOnlineEventLeft = 2;
inline constexpr int32_t kOnlineEventDroppedOut = 3;
// The race order value of nobody.
inline constexpr uint8_t kNoRaceOrder = 0xFF;

// The record of remote slot i (0 .. 13), or of participant p (0 the local
// player); 0 when the manager has no array.
uint32_t RemotePlayerRecord(uint32_t manager, int32_t i);
uint32_t RemoteNetState(uint32_t manager, int32_t i);
uint32_t ParticipantPlayerRecord(uint32_t manager, int32_t p);
uint32_t ParticipantNetState(uint32_t manager, int32_t p);

// Accessors.
uint32_t PlayerRecordGet40(uint32_t record);
void PlayerRecordSet40(uint32_t record, uint32_t value);
uint64_t PlayerRecordGet48(uint32_t record);
void PlayerRecordSet48(uint32_t record, uint64_t value);
uint32_t PlayerRecordGet72(uint32_t record);
void PlayerRecordSet72(uint32_t record, uint32_t value);
uint32_t PlayerRecordGet76(uint32_t record);
void PlayerRecordSet76(uint32_t record, uint32_t value);
uint32_t PlayerRecordGet77(uint32_t record);
void PlayerRecordSet77(uint32_t record, uint32_t value);
uint32_t PlayerRecordGet80(uint32_t record);
void PlayerRecordSet80(uint32_t record, uint32_t value);
uint32_t PlayerRecordGet84(uint32_t record);
void PlayerRecordSet84(uint32_t record, uint32_t value);
uint32_t PlayerRecordGet88(uint32_t record);
void PlayerRecordSet88(uint32_t record, uint32_t value);
uint32_t OnlineManagerGet24(uint32_t manager);
uint32_t OnlineManagerGet29(uint32_t manager);
void OnlineManagerSet29(uint32_t manager, uint32_t value);
int32_t OnlineManagerGet44(uint32_t manager);
void OnlineManagerSet44(uint32_t manager, int32_t value);
int32_t OnlineManagerGet48(uint32_t manager);
void OnlineManagerSet48(uint32_t manager, int32_t value);
// The game type: 0 ranked, 1 standard.
uint32_t OnlineManagerGet52(uint32_t manager);
void OnlineManagerSet52(uint32_t manager, uint32_t value);
// Word +56: the game mode of the manager; the scene nodes' pass word also
// goes through it.
void OnlineManagerSet56(uint32_t object, uint32_t value);
void OnlineManagerSet60(uint32_t manager, uint32_t value);
void OnlineManagerSet64(uint32_t manager, uint32_t value);
uint32_t OnlineManagerGet92(uint32_t manager);
// The state (+96; 0 while offline), sub-state (+100) and its step (+108).
uint32_t OnlineManagerGet96(uint32_t manager);
uint32_t OnlineManagerGet100(uint32_t manager);
uint32_t OnlineManagerGet108(uint32_t manager);
int32_t OnlineManagerGet144(uint32_t manager);
uint32_t OnlineManagerMember152(uint32_t manager);
uint32_t OnlineManagerGet248(uint32_t manager);
void OnlineManagerSet1176(uint32_t manager, int32_t value);
int32_t OnlineManagerGet1184(uint32_t manager);
void OnlineManagerSet1184(uint32_t manager, int32_t value);
int32_t OnlineManagerGet1188(uint32_t manager);
void OnlineManagerSet1188(uint32_t manager, int32_t value);
int32_t OnlineManagerGet1192(uint32_t manager);
void OnlineManagerSet1192(uint32_t manager, int32_t value);
int32_t OnlineManagerGet1204(uint32_t manager);
void OnlineManagerSet1204(uint32_t manager, int32_t value);
int32_t OnlineManagerGet1216(uint32_t manager);
void OnlineManagerSet1216(uint32_t manager, int32_t value);
int32_t OnlineManagerGet1220(uint32_t manager);
void OnlineManagerSet1220(uint32_t manager, int32_t value);
uint32_t OnlineManagerGet1224(uint32_t manager);
uint32_t OnlineManagerMember1244(uint32_t manager);
uint32_t OnlineManagerGet1292(uint32_t manager);
void PlayerNetStateSet12(uint32_t record, uint32_t value);
void PlayerNetStateSet16(uint32_t record, uint32_t value);
void PlayerNetStateSet20(uint32_t record, uint32_t value);
void PlayerNetStateSet24(uint32_t record, uint32_t value);
int32_t PlayerNetStateGet28(uint32_t record);
void PlayerNetStateSet32(uint32_t record, int32_t value);
int32_t PlayerNetStateGet36(uint32_t record);
void PlayerNetStateSet36(uint32_t record, int32_t value);
float PlayerNetStateGetF40(uint32_t record);
void PlayerNetStateSetF40(uint32_t record, float x);
float PlayerNetStateGetF44(uint32_t record);
void PlayerNetStateSetF44(uint32_t record, float z);

// The online state machine.
// One frame of the base part (the class table's slot 3 runs it first): the
// transport's frame and end check, the session status and the remote
// records mirrored from the peer table, the ending states and the sub-state
// step. Returns the state (0 after the early return of a result state).
int32_t UpdateOnlineState(uint32_t manager);
// Starts closing the session; the result of PollSessionClose.
int32_t EndOnlineSession(uint32_t manager);
// 2 closed, 3 timed out (900 polls), else the transport's close status.
int32_t PollSessionClose(uint32_t manager);
// On the host: stops the voice chat and leaves (sub-state 7); 0. -1 on
// other consoles, nothing changed.
int32_t BeginLeaveSession(uint32_t manager);
// Joins the session of the 60-byte information record; the result of the
// manager's join poll (class table slot 12).
uint32_t SetLocalPlayerState(uint32_t manager, uint32_t info, uint32_t flag);
// 2 for states 0, 4, 8 and 16, 4 for 5, 9 and 17, 1 for the others.
int32_t GetOnlineStateClass(uint32_t manager);
// 1 when the local player and every present remote player is in state a
// or in one of b, c, d that is not 0.
uint32_t AllPlayersInStates(uint32_t manager, int32_t a, int32_t b, int32_t c, int32_t d);
// The sub-state of a session status code.
int32_t SubStateOfStatusCode(uint32_t code);
// The player state of a peer's state code.
int32_t PlayerStateOfPeerCode(uint32_t code);

// The race's net player records.
// Adds each remote participant's send share of the frame to its send
// credit, from the distances; returns 1.
int32_t ProcessNetplayerRecords(uint32_t manager);
// The race order from the race entry list (standard games on the host).
void ProcessPlayerRecordsForRace(uint32_t manager);
void CompactRaceOrder(uint32_t manager, uint32_t moveDuplicates);
void RankRaceOrderByResult(uint32_t manager);
uint32_t AllDriversInPhase(uint32_t manager, uint32_t phaseA, uint32_t phaseB = 0, uint32_t phaseC = 0,
                           uint32_t phaseD = 0, uint32_t phaseE = 0, uint32_t phaseF = 0);
uint32_t AnyDriverInPhase(uint32_t manager, uint32_t phaseA);

// Sends the shared block (type 9, its first byte the sub-state) to every
// remote peer, each with its own race order byte; 1 when every send went
// out, else 0. The calls are counted.
int32_t SendMessageToPeers(uint32_t manager);
int SendMessageToPeersCalls();

}  // namespace game
