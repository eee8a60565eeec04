// The lobby's view of the front-end screen: its fields by their roles, the
// online manager it drives and the movie calls of its dialog.
#pragma once

#include <cstdint>

#include "console/online_stats.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/online/stats_record.h"
#include "game/online/live_session.h"
#include "game/online/stats_view.h"
#include "game/online/voice_chat.h"
#include "game/online_manager/online_sessions.h"
#include "game/support/class_table.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_screens/online_lobby.h"
#include "game/support/guest.h"

namespace game {

// The neighbouring services by the names the lobby's description gives
// them (each one routine of its own subsystem).
using SessionOptionTables = RecordTableSet;
using TitleStatsRow = RatingRecord;
using XNQOS = console::XNetQosResult;
using XNQOSINFO = console::XNetQosInfo;
inline uint32_t ScreenFrameRandom() { return GetFrameRandom(); }
inline int32_t PollSessionSearchResults(uint32_t manager) { return FormatSessionDetails(manager); }
inline uint32_t StatsRequestForUsersC(uint32_t view, uint32_t firstRank, uint32_t rows, uint32_t out, uint32_t total) {
  return StatsRequestByRankC(view, firstRank, rows, out, total);
}
inline uint32_t OnlineListHelper(uint32_t voiceList, uint64_t id) { return IsTalkerMuted(voiceList, id); }
// The live session's calls by the roles the screens give them: a session
// that has stopped without starting is idle (failed); the command after it
// ends it.
inline uint32_t IsLiveSessionIdle(uint32_t session) { return IsLiveSessionFailed(session); }
inline void RequestLiveSessionCommand(uint32_t session) { BeginEndSession(session); }
inline void MovieGotoFrame(uint32_t handle) { CallThroughTable<&RestartMovie>(handle); }
inline void MovieApplyChildPathA(uint32_t handle, uint32_t child, uint32_t label) {
  CallThroughTable<&GotoNamedObjectLabel>(handle, child, label, 0u);
}
inline void MovieApplyChildB(uint32_t handle, uint32_t child) { CallThroughTable<&PlayNamedObject>(handle, child, 0u); }
inline void MovieSetFloatB(uint32_t handle) { CallThroughTable<&AdvanceMovie>(handle); }
inline void MovieSetChildFloat36(uint32_t handle, uint32_t child, float x, float y) {
  CallThroughTable<&SetNamedObjectPosition>(handle, child, x, y);
}

// Text numbers the lobby posts in the dialog.
enum LobbyText : int32_t {
  kTextCustomSearching = 6004001,
  kTextNoSessionFound = 6005020,
  kTextHostEnded = 6025001,
  kTextRemoved = 6026001,
  kTextQuickSearching = 6028069,
  kTextSearchFailedA = 6028071,
  kTextConnectionLost = 6028088,
  kTextBoardWait = 6029001,
  kTextStartQuestion = 6040001,
  kTextSearchFailed = 6045002,
  kTextJoinFailed = 6045003,
  kTextCreateFailed = 6045007,
  kTextHostLeft = 6045012,
  kTextBoardFailed = 6045016,
  kTextSessionOver = 6049001,
  kTextCreating = 6052001,
};

// The online option words (of the progress block) by number.
int32_t OnlineOption(int32_t n);

struct LobbyView {
  explicit LobbyView(uint32_t screen_) : screen(screen_), s(FrontEndAt(screen_)) {}
  uint32_t screen;
  FrontEndScreen& s;

  // The screen's flag bytes.
  uint8_t& screenFlagA() { return s.base.suspended; }
  uint8_t& setupPending() { return s.base.extrasHeldA; }
  uint8_t& lobbyBusy() { return s.base.inputHeldA; }
  uint8_t& screenFlagD() { return s.base.extrasFrozenA; }
  uint8_t& screenFlagE() { return s.base.logicHeld; }
  // The front-end menu's dialog words.
  be<int32_t>& dialogTextId() { return s.exchangeA; }
  uint8_t& dialogRequest() { return s.menuActionFlag; }
  be<int32_t>& dialogState() { return s.exchangeValue; }
  be<int32_t>& dialogAux() { return s.exchangeB; }
  be<int32_t>& dialogAnswer() { return s.exchangeIdle; }
  uint8_t menuItemDone() const { return s.menuRecord.finished; }
  uint32_t dialogMovie() const { return s.menuRecord.dialogMovie; }
  uint32_t mainMovie() const { return PoolSlot(screen, 0); }
  // The leaderboard display words.
  be<int32_t>& boardPage() { return s.listPage; }
  be<int32_t>& boardRowsShown() { return s.listShown; }
  be<int32_t>& boardMode() { return s.boardMode; }
  uint32_t optionTables() const { return screen + kFrontEndRecordTables; }
  uint32_t playerList() const { return screen + kFrontEndOnlineRecord; }
  OnlinePlayerList& list() { return s.playerList; }
  OnlineManager& manager() { return OnlineManagerAt(s.onlineManager); }
  uint32_t managerAddress() const { return s.onlineManager; }
  bool standard() const { return s.gameType != 0; }

  // Show dialog look `look` with text `text` (none when text is kNoText).
  void Dialog(const char* look, int32_t text);
  void Notice(int32_t text) { Dialog(kLobbyNoticeLook, text); }
  void Wait(int32_t text) { Dialog(kLobbyWaitLook, text); }
  void CloseLook() { Dialog(kLobbyCloseLook, kNoText); }
  // setupPending, screenFlagD, lobbyBusy and dialogRequest cleared.
  void Settle();
  void BackToIdle();
  void ResetMainMovie();
  void RestartDialogMovie();
  static constexpr int32_t kNoText = -2;
};

// The active user's online id.
uint64_t ActiveUserId();

// The active user's friends list read into a heap block of 100 entries:
// the count, or -1 when the read failed.
struct FriendsRead {
  FriendsRead();
  ~FriendsRead();
  FriendsRead(const FriendsRead&) = delete;
  FriendsRead& operator=(const FriendsRead&) = delete;
  uint64_t Id(int32_t k) const;  // entry k's user id
  // A heap list of the friends' ids then the user's (count + 1 ids, the
  // caller deletes it); 0 when there is no room.
  uint32_t IdsWithUser() const;
  uint32_t block;
  int32_t count = -1;
};

// The option tables' record search, notice count and record views.
int32_t FindRecordByKey(uint32_t tables, int32_t key, int32_t classWord, int32_t start);
void FillRecordTextC(uint32_t tables);
int32_t NoticeCount(uint32_t tables);
void ReleaseRecordBuffer(uint32_t tables);
void BuildRecordListView(uint32_t tables);

// The online manager's virtual operations the lobby uses.
void ActivateOnline(uint32_t manager);
uint32_t PollCreateResult(uint32_t manager);
void PrepareSearchCapacity(uint32_t manager, uint32_t capacity);
void DeactivateOnline(uint32_t manager);
uint32_t PollJoinResult(uint32_t manager);
void StartSessionRaceOf(uint32_t manager);

}  // namespace game
