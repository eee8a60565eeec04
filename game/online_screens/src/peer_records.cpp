#include "game/online_screens/peer_records.h"

#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The peer-record object's room; its layout comes with the online screens.
constexpr uint32_t kPeerRecordObjectSize = 64;

StandInOnce g_peer_note;
StandInOnce g_screen_peer_note;
int g_screen_peer_reads = 0;

}  // namespace

uint32_t PeerRecordObject() {
  static const uint32_t object = rex::memory::AllocateGuestData(kPeerRecordObjectSize);
  return object;
}

void ReadPeerRecordsA(uint32_t object, int32_t flag) {
  (void)object, (void)flag;
  g_peer_note.Log("Online screens", "the peer records are not re-read");
}

void ReadPeerRecordsB(uint32_t screen) {
  (void)screen;
  g_screen_peer_note.Log("Online screens", "the screen's peer table is not refreshed");
  ++g_screen_peer_reads;
}

int ReadPeerRecordsBCalls() { return g_screen_peer_reads; }

}  // namespace game
