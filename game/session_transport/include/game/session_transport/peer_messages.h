// The peer network's messages: the send path (one address, or every remote
// peer with PeerBroadcastAddress), the builders and senders of types 10 to
// 13, the handlers of types 10 to 14, the car states to the peers and the
// per-peer copies of the online manager's type-9 message. A message from
// outside is taken only from whom it may come (logged once per sender and
// reason, then counted).
#pragma once

#include <cstdint>

namespace game {

uint32_t SendMessage(uint32_t network, uint32_t message, uint32_t address);
void BuildSessionBlockMessage(uint32_t table, uint32_t message);
void BuildDescriptorMessage(uint32_t descriptor, uint32_t message);
// Built in the table's buffer, which it returns.
uint32_t BuildPeerListMessage(uint32_t table);
uint32_t SendLocalDescriptor(uint32_t network, uint32_t address);
uint32_t SendSessionBlock(uint32_t network, uint32_t address);
uint32_t SendPeerList(uint32_t network, uint32_t address);
uint32_t SendTimeProbe(uint32_t network, uint32_t address);

uint32_t HandleMessageType10(uint32_t network, uint32_t message, uint32_t source);
uint32_t HandleMessageType11(uint32_t network, uint32_t message, uint32_t source);
uint32_t HandleMessageType12(uint32_t network, uint32_t message, uint32_t source);
uint32_t HandleMessageType13(uint32_t network, uint32_t message, uint32_t source);
uint32_t HandleMessageType14(uint32_t network, uint32_t message, uint32_t source);

// The car-state message to every racing peer whose send accumulator is
// above the send interval (which it subtracts); 1 unless a send failed.
// Also spelt SendplayerStates.
int32_t SendPlayerStates(uint32_t network, uint32_t message);
// Copies of the message to every remote peer with an address, each with its
// own byte +10 + slot at +9; 1 unless a send failed.
int32_t SendPerPeerMessage(uint32_t network, uint32_t message);

// Messages refused, by reason: logged once per sender and reason, then
// counted.
enum class PeerRefusal : uint8_t {
  kNotFromHost, kNotAdmitted, kNotAMember, kNotFromDestination, kNotItsRecord,
  kNotFromOwnConsole, kNotFromJoinTarget, kMemberListFull, kNoUserId, kStartToHost
};
void RefusePeerMessage(uint32_t source, PeerRefusal why, uint8_t type);
struct RefusedPeerMessages {
  uint32_t notFromHost = 0;         // types 9, 10 (replies), 11 and 13 on a client; type 9 on the host
  uint32_t notAdmitted = 0;         // type-10 requests on the host
  uint32_t notAMember = 0;          // type 12
  uint32_t notFromDestination = 0;  // acknowledgements of another console's message
  uint32_t notItsRecord = 0;        // type 12 of a record its sender does not hold
  uint32_t notFromOwnConsole = 0;   // type 7 on the host from anyone but itself
  uint32_t notFromJoinTarget = 0;   // type 1 from another console than the one asked, or not while joining
  uint32_t memberListFull = 0;      // join requests and announcements beyond the 14 members
  uint32_t noUserId = 0;            // join requests and announcements of user id 0
  uint32_t startToHost = 0;         // type 4 received by the host
};
RefusedPeerMessages RefusedPeerMessageCounts();
void ResetRefusedPeerMessages();

}  // namespace game
