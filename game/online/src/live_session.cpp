#include "game/online/live_session.h"

#include <cstring>
#include <utility>

#include "game/support/guest.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {
StandInOnce g_session_note;
void Note() { g_session_note.Log("Live session", "the session layer is not built: no session to step or close"); }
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

int32_t MapOnlineCodeToIndex(int32_t code) {
  static constexpr std::pair<int32_t, int32_t> kCodes[] = {
      {5, 1},   {6, 0},   {8, 2},   {16, 3},  {18, 23}, {21, 4},  {24, 8},  {25, 5},  {31, 21}, {32, 6},
      {34, 7},  {35, 25}, {37, 9},  {39, 10}, {44, 11}, {50, 12}, {53, 13}, {56, 14}, {71, 15}, {74, 16},
      {75, 18}, {76, 17}, {84, 19}, {90, 22}, {91, 20}, {101, 24}, {103, 26}};
  for (const auto& [c, index] : kCodes) {
    if (c == code) return index;
  }
  return 27;
}

int32_t OnlineCodeWord() { return 0; }

}  // namespace game
