#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"

#include "game/support/guest.h"
#include "game/support/stand_in.h"

namespace game {

uint32_t OnlineManagerGet24(uint32_t manager) { return Load<uint32_t>(manager + kOnlineTransportOffset); }
uint32_t OnlineManagerGet52(uint32_t manager) { return Load<uint32_t>(manager + kOnlineHostOffset); }
uint32_t OnlineManagerGet96(uint32_t manager) { return Load<uint32_t>(manager + kOnlineManagerStateOffset); }
uint32_t OnlineManagerGet100(uint32_t manager) { return Load<uint32_t>(manager + kOnlineSubStateOffset); }

int32_t GetOnlineStateClass(uint32_t manager) {
  switch (OnlineManagerGet96(manager)) {
    case 0: case 4: case 8: case 16: return 2;
    case 5: case 9: case 17: return 4;
    default: return 1;
  }
}

namespace {
StandInOnce g_leave_note;
StandInOnce g_result_note;
}  // namespace

OnlineResultCalls& OnlineResultCallCounts() {
  static OnlineResultCalls calls;
  return calls;
}
void ProcessPlayerRecordsForRace(uint32_t) {
  g_result_note.Log("Online manager", "the race results are not handed to the peers: no session");
  ++OnlineResultCallCounts().results;
}
void SendMessageToPeers(uint32_t) {
  g_result_note.Log("Online manager", "the race results are not handed to the peers: no session");
  ++OnlineResultCallCounts().sends;
}

OnlineLeaveCalls& OnlineLeaveCallCounts() {
  static OnlineLeaveCalls calls;
  return calls;
}
void EndOnlineSession(uint32_t) {
  g_leave_note.Log("Online manager", "leaving the online session: no transport to close");
  ++OnlineLeaveCallCounts().ends;
}
void BeginLeaveSession(uint32_t) {
  g_leave_note.Log("Online manager", "leaving the online session: no transport to close");
  ++OnlineLeaveCallCounts().leaves;
}

uint32_t OnlineManagerGet248(uint32_t manager) { return Load<uint32_t>(manager + kOnlineRemotePlayersOffset); }
int32_t OnlineManagerGet1184(uint32_t manager) { return Load<int32_t>(manager + kOnlineStartStyleOffset); }
int32_t OnlineManagerGet1220(uint32_t manager) { return Load<int32_t>(manager + kOnlineCatchUpLevelOffset); }
uint32_t OnlineManagerGet1292(uint32_t manager) { return Load<uint32_t>(manager + kOnlinePeerStatesOffset); }
uint32_t OnlineManagerGet1224(uint32_t manager) { return Load<uint32_t>(manager + kOnlineSessionWordOffset); }
uint32_t OnlineManagerMember152(uint32_t manager) { return manager + kOnlineLocalPlayerOffset; }
uint32_t OnlineManagerMember1244(uint32_t manager) { return manager + kOnlinePositionRecordOffset; }
uint64_t PlayerRecordGet48(uint32_t record) { return Load<uint64_t>(record + kPlayerRecordIdOffset); }
uint32_t PlayerRecordGet80(uint32_t record) { return Load<uint32_t>(record + kPlayerRecordStateOffset); }
float PlayerNetStateGetF40(uint32_t record) { return Load<float>(record + kPlayerNetStateXOffset); }
float PlayerNetStateGetF44(uint32_t record) { return Load<float>(record + kPlayerNetStateZOffset); }
uint32_t PlayerRecordGet84(uint32_t record) { return Load<uint32_t>(record + kPlayerRecordRoleOffset); }
void PlayerRecordSet80(uint32_t record, uint32_t value) { Store<uint32_t>(record + kPlayerRecordStateOffset, value); }
void PlayerNetStateSet32(uint32_t record, int32_t value) { Store<int32_t>(record + kPlayerNetStateTimeOffset, value); }
void PlayerNetStateSet36(uint32_t record, int32_t value) { Store<int32_t>(record + kPlayerNetStateResultOffset, value); }
void PlayerNetStateSetF40(uint32_t record, float x) { Store<float>(record + kPlayerNetStateXOffset, x); }
void PlayerNetStateSetF44(uint32_t record, float z) { Store<float>(record + kPlayerNetStateZOffset, z); }
int32_t ProcessNetplayerRecords(uint32_t manager) {
  (void)manager;
  return 1;
}
void OnlineManagerSet56(uint32_t object, uint32_t value) { Store<uint32_t>(object + 56, value); }

}  // namespace game
