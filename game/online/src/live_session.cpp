#include "game/online/live_session.h"

#include <cstring>

#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {
StandInOnce g_session_note;
void Note() { g_session_note.Log("Live session", "the session layer is not built yet ([online-stats]): no session to step or close"); }
}  // namespace

uint32_t LiveSessionObject() {
  static const uint32_t session = rex::memory::AllocateGuestData(kLiveSessionSize);
  return session;
}

void RequestLiveSessionCommand(uint32_t) { Note(); }
void UpdateLiveSession(uint32_t) { Note(); }
uint32_t IsLiveSessionIdle(uint32_t) { return 1; }
void CloseLiveSession(uint32_t) { Note(); }

void ResetLiveSession(uint32_t record) {
  std::memset(GuestToHost(record), 0, kRaceStatsRecordSize);
  Store<int32_t>(record, -1);
}

void StartLiveSession(uint32_t, uint32_t) { Note(); }
uint32_t LiveSessionGet316(uint32_t) { return 0; }

int32_t OnlineCodeWord() { return 0; }

}  // namespace game
