/*
 * Gives access by guest address to the fields of the online manager, its player records and its
 * net states, and sends the manager's shared block to the peers. A record address comes from one
 * of the lookup functions and is then handed to the getters and setters, which do not test it. The
 * lookups return 0 when the array behind them was not allocated, so that test belongs to the
 * caller. The send copies the shared block as it stands at that moment, with the current sub-state
 * put into its first byte.
 */
#include "game/online_manager/online_manager.h"

#include <cstring>

#include "game/session_transport/messages.h"
#include "game/session_transport/peer_messages.h"
#include "game/session_transport/session_transport.h"
#include "game/support/guest.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// These return references into guest memory, so an assignment through them changes the record
// itself.
PlayerRecord& R(uint32_t record) { return PlayerRecordAt(record); }
PlayerNetState& N(uint32_t record) { return PlayerNetStateAt(record); }
OnlineManager& M(uint32_t manager) { return OnlineManagerAt(manager); }

// Counts calls of SendMessageToPeers, including those that return early because there is no
// transport.
int g_sends = 0;

}  // namespace

// The index is not checked: i has to lie between 0 and kRemotePlayerRecords - 1. The address is
// the first record's plus i whole records, and 0 stands for a missing array.
uint32_t RemotePlayerRecord(uint32_t manager, int32_t i) {
  const uint32_t players = M(manager).base.players;
  return players != 0 ? players + uint32_t(i) * kPlayerRecordSize : 0;
}
uint32_t RemoteNetState(uint32_t manager, int32_t i) {
  const uint32_t states = M(manager).netStates;
  return states != 0 ? states + uint32_t(i) * kPlayerNetStateSize : 0;
}
// Participants are numbered with the local player as 0 and the remote slots after it, so p = 3
// means remote slot 2. Participant 0 lives inside the manager and is there even when the remote
// array is not.
uint32_t ParticipantPlayerRecord(uint32_t manager, int32_t p) {
  return p == 0 ? OnlineManagerMember152(manager) : RemotePlayerRecord(manager, p - 1);
}
// Uses the same numbering as ParticipantPlayerRecord, so one p names the player record and the net
// state of the same participant.
uint32_t ParticipantNetState(uint32_t manager, int32_t p) {
  return p == 0 ? OnlineManagerMember1244(manager) : RemoteNetState(manager, p - 1);
}

uint32_t PlayerRecordGet40(uint32_t record) { return R(record).peerId; }
void PlayerRecordSet40(uint32_t record, uint32_t value) { R(record).peerId = value; }
uint64_t PlayerRecordGet48(uint32_t record) { return R(record).xuid; }
void PlayerRecordSet48(uint32_t record, uint64_t value) { R(record).xuid = value; }
uint32_t PlayerRecordGet72(uint32_t record) { return R(record).profileByte; }
void PlayerRecordSet72(uint32_t record, uint32_t value) { R(record).profileByte = value; }
uint32_t PlayerRecordGet76(uint32_t record) { return R(record).flagB; }
// Only the low 8 bits are kept: a value of 0x100 is stored as 0, so pass 0 or 1 for a flag.
// PlayerRecordSet77 does the same.
void PlayerRecordSet76(uint32_t record, uint32_t value) { R(record).flagB = uint8_t(value); }
uint32_t PlayerRecordGet77(uint32_t record) { return R(record).flagA; }
void PlayerRecordSet77(uint32_t record, uint32_t value) { R(record).flagA = uint8_t(value); }
// The value goes through int32_t before it becomes unsigned, so a negative one keeps its bit
// pattern: -1 is returned as 0xFFFFFFFF. The role and role index getters work the same way.
uint32_t PlayerRecordGet80(uint32_t record) { return uint32_t(int32_t(R(record).state)); }
void PlayerRecordSet80(uint32_t record, uint32_t value) { R(record).state = int32_t(value); }
uint32_t PlayerRecordGet84(uint32_t record) { return uint32_t(int32_t(R(record).role)); }
void PlayerRecordSet84(uint32_t record, uint32_t value) { R(record).role = int32_t(value); }
uint32_t PlayerRecordGet88(uint32_t record) { return uint32_t(int32_t(R(record).roleIndex)); }
void PlayerRecordSet88(uint32_t record, uint32_t value) { R(record).roleIndex = int32_t(value); }

uint32_t OnlineManagerGet24(uint32_t manager) { return M(manager).base.transport; }
uint32_t OnlineManagerGet29(uint32_t manager) { return M(manager).base.raceStarted; }
void OnlineManagerSet29(uint32_t manager, uint32_t value) { M(manager).base.raceStarted = uint8_t(value); }
int32_t OnlineManagerGet44(uint32_t manager) { return M(manager).base.privateSlots; }
void OnlineManagerSet44(uint32_t manager, int32_t value) { M(manager).base.privateSlots = value; }
int32_t OnlineManagerGet48(uint32_t manager) { return M(manager).base.sessionProperty2F; }
void OnlineManagerSet48(uint32_t manager, int32_t value) { M(manager).base.sessionProperty2F = value; }
uint32_t OnlineManagerGet52(uint32_t manager) { return uint32_t(int32_t(M(manager).base.gameType)); }
void OnlineManagerSet52(uint32_t manager, uint32_t value) { M(manager).base.gameType = int32_t(value); }
// Writes at a raw byte offset instead of through a named member, so a change to the object's
// layout would not be noticed here.
void OnlineManagerSet56(uint32_t object, uint32_t value) { Store<uint32_t>(object + 56, value); }
void OnlineManagerSet60(uint32_t manager, uint32_t value) { M(manager).base.context11 = int32_t(value); }
void OnlineManagerSet64(uint32_t manager, uint32_t value) { M(manager).base.context16 = int32_t(value); }
// Reads 0 until AllocSearchResults has obtained a block, and again after FreeSearchResults.
uint32_t OnlineManagerGet92(uint32_t manager) { return M(manager).base.searchResults; }
// Runs from 0 (offline) and 1 (in session) through the ending states up to 19. UpdateOnlineState
// moves it on.
uint32_t OnlineManagerGet96(uint32_t manager) { return uint32_t(int32_t(M(manager).base.state)); }
uint32_t OnlineManagerGet100(uint32_t manager) { return uint32_t(int32_t(M(manager).base.subState)); }
uint32_t OnlineManagerGet108(uint32_t manager) { return uint32_t(int32_t(M(manager).base.subStateStep)); }
int32_t OnlineManagerGet144(uint32_t manager) { return M(manager).base.sessionPlayerCount; }
// An address inside the manager, not a copy, so it is valid only as long as the manager is.
uint32_t OnlineManagerMember152(uint32_t manager) { return manager + offsetof(OnlineManagerBase, localPlayer); }
// The address of the first record; the array's count lies in front of it. It is 0 if the array
// could not be allocated.
uint32_t OnlineManagerGet248(uint32_t manager) { return M(manager).base.players; }
void OnlineManagerSet1176(uint32_t manager, int32_t value) { M(manager).sessionProperty12 = value; }
int32_t OnlineManagerGet1184(uint32_t manager) { return M(manager).context12; }
void OnlineManagerSet1184(uint32_t manager, int32_t value) { M(manager).context12 = value; }
int32_t OnlineManagerGet1188(uint32_t manager) { return M(manager).context13; }
void OnlineManagerSet1188(uint32_t manager, int32_t value) { M(manager).context13 = value; }
int32_t OnlineManagerGet1192(uint32_t manager) { return M(manager).context9; }
void OnlineManagerSet1192(uint32_t manager, int32_t value) { M(manager).context9 = value; }
int32_t OnlineManagerGet1204(uint32_t manager) { return M(manager).context10; }
void OnlineManagerSet1204(uint32_t manager, int32_t value) { M(manager).context10 = value; }
int32_t OnlineManagerGet1216(uint32_t manager) { return M(manager).context2; }
void OnlineManagerSet1216(uint32_t manager, int32_t value) { M(manager).context2 = value; }
int32_t OnlineManagerGet1220(uint32_t manager) { return M(manager).context14; }
void OnlineManagerSet1220(uint32_t manager, int32_t value) { M(manager).context14 = value; }
uint32_t OnlineManagerGet1224(uint32_t manager) { return uint32_t(int32_t(M(manager).raceStep)); }
uint32_t OnlineManagerMember1244(uint32_t manager) { return manager + offsetof(OnlineManager, localNetState); }
uint32_t OnlineManagerGet1292(uint32_t manager) { return M(manager).netStates; }

// Which race words reach the packed form depends on the game type: PackRaceWord24 uses A and B for
// type 0, and B and C for the others.
void PlayerNetStateSet12(uint32_t record, uint32_t value) { N(record).raceWordA = value; }
void PlayerNetStateSet16(uint32_t record, uint32_t value) { N(record).raceWordB = value; }
void PlayerNetStateSet20(uint32_t record, uint32_t value) { N(record).raceWordC = value; }
void PlayerNetStateSet24(uint32_t record, uint32_t value) { N(record).raceByte = value; }
// ResetNetState puts -1 here, so a reader has to expect a negative value.
int32_t PlayerNetStateGet28(uint32_t record) { return N(record).orderEcho; }
void PlayerNetStateSet32(uint32_t record, int32_t value) { N(record).raceWordD = uint32_t(value); }
int32_t PlayerNetStateGet36(uint32_t record) { return N(record).raceWordE; }
void PlayerNetStateSet36(uint32_t record, int32_t value) { N(record).raceWordE = value; }
float PlayerNetStateGetF40(uint32_t record) { return N(record).raceFloatA; }
void PlayerNetStateSetF40(uint32_t record, float x) { N(record).raceFloatA = x; }
float PlayerNetStateGetF44(uint32_t record) { return N(record).raceFloatB; }
void PlayerNetStateSetF44(uint32_t record, float z) { N(record).raceFloatB = z; }

int32_t SendMessageToPeers(uint32_t manager) {
  ++g_sends;
  const uint32_t transport = M(manager).base.transport;
  if (transport == 0) return 0;
  // Allocated at a thread's first send that has a transport, then reused for that thread's later
  // sends, so it is not freed here.
  static thread_local uint32_t message = rex::memory::AllocateGuestData(kMaxMessageWireLength);
  // The buffer still holds the previous message, so it is cleared before the header is prepared.
  // Otherwise old bytes would remain behind the new payload.
  std::memset(GuestToHost(message), 0, kMaxMessageWireLength);
  PrepareMessageOfType(message, kMessageTypeSharedBlock);
  std::memcpy(GuestToHost(message + kMessageHeaderSize), GuestToHost(manager + kOnlineSharedBlockOffset),
              kOnlineSharedBlockSize);
  // This has to follow the copy, which would otherwise overwrite it: the payload's first byte
  // carries the manager's sub-state, whatever the shared block holds there.
  Store<uint8_t>(message + kMessageHeaderSize, uint8_t(int32_t(M(manager).base.subState)));
  return SendPerPeerMessage(PeerNetworkOf(transport), message);
}
int SendMessageToPeersCalls() { return g_sends; }

}  // namespace game
