// The lobby's view helpers, its entry and exit routines, the session entry
// array, the own statistics requests and the session set-up from the
// player's online options.
#include <cstring>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <map>
#include <string>

#include "console/heap.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/save_dialog.h"
#include "game/game_flow/game_state.h"
#include "game/online/stats_view.h"
#include "game/online_manager/online_lists.h"
#include "game/online_manager/online_sessions.h"
#include "game/online_screens/online_player_list.h"
#include "game/save_data/progress_block.h"
#include "game/session_transport/session_handlers.h"
#include "game/support/call_trace.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "lobby_internal.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"
#include "rex/ppc/guest_call.h"

namespace game {

// Allocated on the first call and kept from then on, so callers may hold on to the address.
uint32_t LobbyGlobalsBlock() {
  static const uint32_t block = rex::memory::AllocateGuestData(sizeof(LobbyGlobals));
  return block;
}

// Movie calls take guest addresses, so each distinct text is copied into guest memory once and
// found again by its content. Entries are never removed and returned addresses stay valid, which
// suits a small fixed set of names and not texts built at run time. The map has no lock.
uint32_t LobbyName(const char* text) {
  static std::map<std::string, uint32_t> names;
  auto [it, added] = names.try_emplace(text, 0);
  if (added) {
    // One byte more than the text, for the terminating zero.
    it->second = rex::memory::AllocateGuestData(uint32_t(it->first.size()) + 1);
    rex::WriteGuestString(it->second, it->first);
  }
  return it->second;
}

// The raw saved word, with no check on n or on the value. The set-up routines below map it, and
// for many options they treat 0 as no choice made.
int32_t OnlineOption(int32_t n) { return Progress().onlineOptions[n]; }

// The look is set on the child before the child itself is applied. Without a dialog movie only the
// text word changes; with kNoText it keeps its value, and a caller can change the look alone.
void LobbyView::Dialog(const char* look, int32_t text) {
  if (dialogMovie() != 0) {
    MovieApplyChildPathA(dialogMovie(), LobbyName(kLobbyDialogChild), LobbyName(look));
    MovieApplyChildB(dialogMovie(), LobbyName(kLobbyDialogChild));
  }
  if (text != kNoText) dialogTextId() = text;
}

// Drops the pending and busy marks but leaves lobbyState alone, so the caller decides where the
// lobby goes next.
void LobbyView::Settle() {
  setupPending() = 0;
  screenFlagD() = 0;
  lobbyBusy() = 0;
  dialogRequest() = 0;
}

// Clears what Settle clears, and also the dialog's extra word and the set-up flag, then returns to
// state 3.
void LobbyView::BackToIdle() {
  dialogAux() = 0;
  s.setupFlag = 0;
  setupPending() = 0;
  lobbyBusy() = 0;
  screenFlagD() = 0;
  dialogRequest() = 0;
  s.lobbyState = 3;
}

void LobbyView::ResetMainMovie() {
  MovieGotoFrame(mainMovie());
  // Every slot is emptied before the main movie is put back, so that no movie of an earlier page
  // stays in the list.
  for (auto& handle : s.base.movieSlots) handle = 0;
  s.base.movieSlots[kScreenEmbeddedMovieSlot] = mainMovie();
  MovieApplyChildPathA(mainMovie(), LobbyName(kLobbyMainChild), LobbyName(kLobbyEntryLook));
  MovieApplyChildB(mainMovie(), LobbyName(kLobbyMainChild));
  MovieSetFloatB(mainMovie());
}

void LobbyView::RestartDialogMovie() {
  if (dialogMovie() != 0) MovieGotoFrame(dialogMovie());
}

// The manager's virtual operations, through its class table.
void ActivateOnline(uint32_t manager) { CallGuest(VirtualRoutine(manager, kOnlineManagerResetSlot), manager); }
uint32_t PollCreateResult(uint32_t manager) {
  return CallGuest<uint32_t>(VirtualRoutine(manager, kOnlineManagerPollHostSlot), manager);
}
// The capacity set aside here is given back by DeactivateOnline; AllocateScreenArray and
// CloseOnlineLobby make the two calls.
void PrepareSearchCapacity(uint32_t manager, uint32_t capacity) {
  CallGuest(VirtualRoutine(manager, kOnlineManagerAllocSearchSlot), manager, capacity);
}
void DeactivateOnline(uint32_t manager) { CallGuest(VirtualRoutine(manager, kOnlineManagerFreeSearchSlot), manager); }
uint32_t PollJoinResult(uint32_t manager) {
  return CallGuest<uint32_t>(VirtualRoutine(manager, kOnlineManagerPollJoinSlot), manager);
}
void StartSessionRaceOf(uint32_t manager) { CallGuest(VirtualRoutine(manager, kOnlineManagerStartRaceSlot), manager); }

uint64_t ActiveUserId() { return GetActiveUserXuid(kSystemServices); }

// Reads the friends list once into a block this object owns. If the allocation or the query fails,
// count is not set from the block, and callers take a count of 0 or less as nothing to read. The
// query writes its count into the same block, at the offset of the count member.
FriendsRead::FriendsRead() : block(console::OperatorNew(sizeof(OnlineListBlock))) {
  if (block == 0) return;
  std::memset(GuestToHost(block), 0, sizeof(OnlineListBlock));
  if (QueryOnlineList(block, block + uint32_t(offsetof(OnlineListBlock, count))) != 0) return;
  const uint32_t n = Load<uint32_t>(block + uint32_t(offsetof(OnlineListBlock, count)));
  // Limited to what the block can hold, so that Id() never follows a larger reported count past
  // the entries.
  count = int32_t(n < kOnlineListCapacity ? n : kOnlineListCapacity);
}

FriendsRead::~FriendsRead() {
  if (block != 0) console::OperatorDelete(block);
}

// Each entry begins with the 64-bit user id. k is not checked and must be below count.
uint64_t FriendsRead::Id(int32_t k) const { return Load<uint64_t>(block + uint32_t(k) * kFriendEntrySize); }

// The caller owns the returned array and frees it with OperatorDelete; 0 means no memory. With 3
// friends it takes 32 bytes: the friends at +0, +8 and +16, the user at +24.
uint32_t FriendsRead::IdsWithUser() const {
  const uint32_t ids = console::OperatorNew(8 * (uint32_t(count) + 1));
  if (ids == 0) return 0;
  for (int32_t k = 0; k < count; ++k) Store<uint64_t>(ids + 8 * uint32_t(k), Id(k));
  Store<uint64_t>(ids + 8 * uint32_t(count), ActiveUserId());
  return ids;
}

namespace {

// Can be 0 when there is no online manager, which is why the routines below test it before use.
uint32_t GameStateManager() { return GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager; }
uint32_t MenuRecord(uint32_t screen) { return screen + kFrontEndMenuRecord; }
SystemServices& Services() { return *GuestRef<SystemServices>(kSystemServices); }

OnceFlag g_entries_logged;
// Separate from the flag of the session entries, so that one shortage does not silence the message
// about the other.
OnceFlag g_friend_rows_logged;

// Saved values count from 1 and session values from 0: 1 to 3 become 0 to 2, and anything else, 0
// included, becomes -1.
int32_t MapCreateSettingC(int32_t word) { return word >= 1 && word <= 3 ? word - 1 : -1; }

// The first first-table record whose selection byte A and class word are
// these; its key, or the fallback.
int32_t KeyOfChoice(uint32_t tables, int32_t selection, int32_t classWord, int32_t fallback) {
  const int32_t n = OptionFirstCount(tables);
  for (int32_t i = 0; i < n; ++i) {
    if (OptionSelectionA(tables, i) == selection && OptionClass(tables, i) == classWord) return OptionKey(tables, i);
  }
  return fallback;
}
// Answers the descriptor number of the first match, not its record index; the session contexts
// carry descriptor numbers.
int32_t DescriptorOfChoice(uint32_t tables, int32_t wordS, int32_t fallback) {
  const int32_t n = OptionSecondCount(tables);
  for (int32_t i = 0; i < n; ++i) {
    if (OptionWordS(tables, i) == wordS) return OptionDescriptor(tables, i);
  }
  return fallback;
}

// Common start of quick match, custom search and session creation: it stores the game type, the
// lobby state to enter and the dialog marks. It does not need the manager, so the state has
// already changed when a caller then returns for lack of one.
void BeginSetUp(uint32_t screen, int32_t gameType, int32_t state) {
  LobbyView v(screen);
  v.s.gameType = gameType;
  v.s.lobbyState = state;
  v.dialogRequest() = 1;
  v.s.setupFlag = 1;
  v.RestartDialogMovie();
  v.setupPending() = 1;
}

// Steps 6 to 9 of the create settings.
void WriteCreateChoices(LobbyView& v) {
  OnlineManager& m = v.manager();
  const uint32_t tables = v.optionTables();
  const int32_t w3 = OnlineOption(3);
  // Option 3 at 0 means a random pick, 0 to 4; otherwise 1 to 6 become 0 to 5. This has to come
  // first, because the key chosen below must belong to the class that context10 maps to.
  m.context10 = w3 == 0 ? int32_t(ScreenFrameRandom() % 5) : OptionValueToIndex(w3);
  const int32_t classWord = MapSessionContextB(m.context10);
  const int32_t w2 = OnlineOption(2);
  // A chosen value is looked up in the stage table, with 0 when no record matches; no choice takes
  // a random descriptor number without a look-up.
  m.context9 = w2 == 0 ? int32_t(ScreenFrameRandom() % 30) : DescriptorOfChoice(tables, w2, 0);
  const int32_t w4 = OnlineOption(4);
  // Selection and class must both match a record; no choice and no match both end with
  // kFallbackKey.
  m.context2 = w4 == 0 ? kFallbackKey : KeyOfChoice(tables, w4, classWord, kFallbackKey);
}

}  // namespace

// Enters state 2 with the user's own row requested when the user is on Live. Otherwise it stays in
// state 1, passes action 18 to the menu record and asks for a dialog.
void StartOnlineLobby(uint32_t screen) {
  TraceCall("StartOnlineLobby");
  LobbyView v(screen);
  v.s.selectedEntry = 0;
  v.s.lobbyClearedWords[0] = 0;
  v.s.lobbyClearedWords[1] = 0;
  v.s.stepFailed = 0;
  v.s.lobbyState = 1;
  // Taken from the game state at each start, since CloseOnlineLobby clears it when the session is
  // not kept.
  v.s.onlineManager = GameStateManager();
  if (IsActiveUserOnLive() != 0) {
    RequestLobbyOwnRow(screen);
    v.lobbyBusy() = 1;
    v.s.lobbyState = 2;
  } else {
    CheckMenuItemAction(MenuRecord(screen), 18, 0);
    v.dialogRequest() = 1;
  }
}

// Search memory and open transport requests are released in both cases. A non-zero keepSession
// retains the manager reference and the entry array, and leaves the lobby session if the manager
// is in state 1; with 0 both are dropped, so the next start has to build them again.
void CloseOnlineLobby(uint32_t screen, int32_t keepSession) {
  TraceCall(fmt::format("CloseOnlineLobby({})", keepSession));
  LobbyView v(screen);
  v.s.lobbyState = 0;
  if (const uint32_t manager = v.managerAddress(); manager != 0) {
    DeactivateOnline(manager);
    // The transport can be absent, and then there are no requests to reset.
    if (const uint32_t transport = OnlineManagerAt(manager).base.transport; transport != 0) {
      ResetSessionRequests(transport);
    }
    if (keepSession != 0 && OnlineManagerAt(manager).base.state == 1) LeaveLobbySession(screen);
    if (keepSession == 0) v.s.onlineManager = 0;
  }
  if (keepSession == 0 && v.s.sessionEntries != 0) {
    console::OperatorDeleteArray(v.s.sessionEntries);
    // Zeroed after the release, so AllocateScreenArray makes a new array and a second close does
    // not free it twice.
    v.s.sessionEntries = 0;
  }
}

// An array that exists is kept with its contents, so repeated calls neither leak nor clear
// entries. The search capacity is prepared on every call, for as many sessions as the array has
// entries.
void AllocateScreenArray(uint32_t screen) {
  TraceCall("AllocateScreenArray");
  LobbyView v(screen);
  if (const uint32_t manager = v.managerAddress(); manager != 0) PrepareSearchCapacity(manager, kLobbySessionEntries);
  if (v.s.sessionEntries == 0) {
    const uint32_t array = console::OperatorNewArray(kLobbySessionEntries * sizeof(SessionSearchEntry));
    if (array != 0) {
      for (int32_t i = 0; i < kLobbySessionEntries; ++i) {
        const uint32_t entry = array + uint32_t(i) * uint32_t(sizeof(SessionSearchEntry));
        // The owner has to set the class reference, because the initialisers leave it alone.
        SearchEntryAt(entry).head.classTable = SessionSearchEntryClass();
        InitSessionSearchEntry(entry);
      }
    } else if (g_entries_logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[online] no room for the lobby's session entries: searches show no list");
    }
    v.s.sessionEntries = array;
  }
  // Set even when the allocation failed, so ready does not mean that entries exist: code that
  // reads them must also test sessionEntries for 0.
  v.s.sessionEntriesReady = 1;
}

// Takes the same steps as BeginSetUp with state 14, but keeps the game type already stored on the
// screen.
void BeginJoinSelectedSession(uint32_t screen) {
  TraceCall("BeginJoinSelectedSession");
  LobbyView v(screen);
  v.s.lobbyState = 14;
  v.dialogRequest() = 1;
  v.s.setupFlag = 1;
  v.RestartDialogMovie();
  v.setupPending() = 1;
}

void KickListedPlayer(uint32_t screen, int32_t entry) {
  TraceCall(fmt::format("KickListedPlayer({})", entry));
  LobbyView v(screen);
  // Entry 0 is the local player, who cannot be removed this way; entries 1 to 15 are accepted.
  if (entry <= 0 || entry >= kLobbyListPlayers || v.managerAddress() == 0) return;
  ForwardPeerQuery(v.managerAddress(), int32_t(uint32_t(v.list().wordF[entry])));
}

// Without a manager nothing can be in progress, so the answer is 1. Of the manager's states only
// the listed ones count as settled; a new state answers 0 until it is added here.
int32_t IsOnlineStateSettled() {
  const uint32_t manager = GameStateManager();
  if (manager == 0) return 1;
  switch (OnlineManagerAt(manager).base.state) {
    case 0: case 4: case 5: case 8: case 9: case 12: case 13: case 16: case 17: return 1;
    default: return 0;
  }
}

// Only starts the read: the row is filled later, and PollLobbyStats reports when it is there.
void RequestLobbyOwnRow(uint32_t screen) {
  StatsRequestC(kGlobalStatsView, ActiveUserId(), 1, screen + uint32_t(offsetof(FrontEndScreen, ownRow)),
                screen + uint32_t(offsetof(FrontEndScreen, boardRowCount)));
}

// Call once per frame after a request: 0 while the read runs, 1 when the row has arrived, 2 after
// a failure, for which the notice and state 4 are already set.
int32_t PollLobbyStats(uint32_t screen) {
  LobbyView v(screen);
  UpdateStatsView(kGlobalStatsView);
  switch (GetStatsViewState(kGlobalStatsView)) {
    case kStatsViewDone: {
      // The copy is taken before another request can write into ownRow.
      std::memcpy(&v.s.ownRowCopy, &v.s.ownRow, sizeof(RatingRecord));
      be<int32_t>& best = Progress().onlineOptions[23];
      // A smaller rank is better: a stored 50 with a new rank of 20 becomes 20, while a stored 10
      // stays.
      if (best > v.s.ownRow.rank) best = int32_t(v.s.ownRow.rank);
      return 1;
    }
    case kStatsViewFailed:
      v.Notice(LobbyView::kNoText);
      v.s.lobbyState = 4;
      return 2;
    default: return 0;
  }
}

// Works as RequestFriends does for the boards, but with rating records and a request that takes no
// view id. Answers 0 when there are no friends or no memory, and boardMode changes only when the
// request was made.
int32_t RequestLobbyFriendsRows(uint32_t screen) {
  LobbyView v(screen);
  const FriendsRead friends;
  if (friends.count <= 0) return 0;
  const uint32_t n = uint32_t(friends.count) + 1;
  const uint32_t ids = friends.IdsWithUser();
  if (ids == 0) return 0;
  if (v.s.friendRows != 0) {
    // Released before the new allocation, so a failure leaves the reference at 0 and
    // CountLobbyRankedFriendRows answers 0.
    console::OperatorDeleteArray(v.s.friendRows);
    v.s.friendRows = 0;
  }
  const uint32_t rows = console::OperatorNewArray(n * uint32_t(sizeof(RatingRecord)));
  if (rows == 0) {
    // No rows to write into: the request is not made.
    if (g_friend_rows_logged.First()) {
      if (auto* log = CoreLogger()) log->warn("[online] no room for {} friends' rows: the friends page is skipped", n);
    }
    console::OperatorDelete(ids);
    return 0;
  }
  v.s.friendRows = rows;
  StatsRequestForUsersB(kGlobalStatsView, ids, n, rows, screen + uint32_t(offsetof(FrontEndScreen, boardRowCount)));
  console::OperatorDelete(ids);
  v.boardMode() = 2;
  return 1;
}

int32_t CountLobbyRankedFriendRows(uint32_t screen) {
  LobbyView v(screen);
  const FriendsRead friends;
  // Without friends or rows nothing is counted, so the user's own rank alone does not make a list.
  if (friends.count <= 0 || v.s.friendRows == 0) return 0;
  int32_t ranked = 0;
  for (int32_t k = 0; k <= friends.count; ++k) {
    const RatingRecord& r = *GuestRef<RatingRecord>(v.s.friendRows + uint32_t(k) * uint32_t(sizeof(RatingRecord)));
    if (r.rank != 0) ++ranked;
  }
  return ranked;
}

// Set-up.
int32_t OptionValueToIndex(int32_t value) { return value >= 1 && value <= 6 ? value - 1 : -1; }

// The unsigned comparison catches negative values together with those past the end. For example 2
// gives 7 and 9 gives 3, while 0, 10 and -1 all give -1.
int32_t MapSessionOptionIndex(int32_t value) {
  constexpr int32_t kIndex[] = {-1, 0, 7, 4, 6, 5, 8, 1, 2, 3};
  return uint32_t(value) < std::size(kIndex) ? kIndex[uint32_t(value)] : -1;
}

// The screen keeps gameType as passed, while the manager gets 0 or 1. The step counter is reset
// only when there is a manager.
void BeginQuickMatch(uint32_t screen, int32_t gameType) {
  TraceCall(fmt::format("BeginQuickMatch({})", gameType));
  BeginSetUp(screen, gameType, 6);
  LobbyView v(screen);
  if (v.managerAddress() == 0) return;
  OnlineManagerBase& b = v.manager().base;
  b.gameMode = 1;
  if (gameType != 0) {
    b.gameType = 1;
  } else {
    b.gameType = 0;
    // Only game type 0 sets context16, from option 17; for the other type the manager keeps its
    // earlier value.
    b.context16 = OnlineOption(17) == 2 ? 1 : 0;
  }
  Lobby().stepCounter = 0;
}

// Turns the saved search options into the manager's criteria. An option left at 0 generally
// becomes -1, while creation uses a default or a random pick; game type 0 fixes contexts 12 to 14
// instead of reading options for them.
void BeginCustomMatchSearch(uint32_t screen, int32_t gameType) {
  TraceCall(fmt::format("BeginCustomMatchSearch({})", gameType));
  BeginSetUp(screen, gameType, 9);
  LobbyView v(screen);
  if (v.managerAddress() == 0) return;
  OnlineManager& m = v.manager();
  OnlineManagerBase& b = m.base;
  const int32_t w16 = OnlineOption(16);
  b.totalSlots = w16 == 0 ? -1 : w16;
  b.privateSlots = -1;
  b.gameMode = 1;
  b.context11 = MapSessionOptionIndex(OnlineOption(19));
  const int32_t w17 = OnlineOption(17);
  // Option 2 gives 1, no choice gives -1 and any other value 0.
  b.context16 = w17 == 2 ? 1 : w17 == 0 ? -1 : 0;
  if (gameType != 0) {
    b.gameType = 1;
    m.context12 = MapRange0To2(OnlineOption(10));
    m.context13 = MapCreateSettingC(OnlineOption(11));
    m.sessionProperty12 = -1;
    const int32_t w15 = OnlineOption(15);
    // Value 4 stands for 0 here, because 0 already means no choice (-1); 1 to 3 are kept.
    m.context14 = w15 == 4 ? 0 : (w15 >= 1 && w15 <= 3) ? w15 : -1;
    b.sessionProperty2F = -1;
  } else {
    b.gameType = 0;
    m.context12 = 0;
    m.context13 = 2;
    const int32_t w18 = OnlineOption(18);
    m.sessionProperty12 = (w18 >= 0 && w18 <= 2) ? 0 : -1;
    m.context14 = 0;
    const int32_t w20 = OnlineOption(20);
    b.sessionProperty2F = w20 == 0 ? -1 : w20;
  }
  m.context10 = OptionValueToIndex(OnlineOption(13));
  const uint32_t tables = v.optionTables();
  const int32_t w12 = OnlineOption(12);
  // No choice and a choice missing from the stage table both give -1, whereas creation falls back
  // to 0.
  m.context9 = w12 == 0 ? -1 : DescriptorOfChoice(tables, w12, -1);
  const int32_t w14 = OnlineOption(14);
  // No choice gives -1, but a choice without a matching record gives kFallbackKey. The class
  // compared is option 13 as saved, not the mapped context10.
  m.context2 = w14 == 0 ? -1 : KeyOfChoice(tables, w14, OnlineOption(13), kFallbackKey);
}

// Fills the whole description of a new session: slots, language, type and rules, and last the
// choices that WriteCreateChoices makes. Unlike the search, it writes a real slot count and no -1
// for it.
void BeginSessionCreate(uint32_t screen, int32_t gameType) {
  TraceCall(fmt::format("BeginSessionCreate({})", gameType));
  BeginSetUp(screen, gameType, 17);
  LobbyView v(screen);
  if (v.managerAddress() == 0) return;
  OnlineManager& m = v.manager();
  OnlineManagerBase& b = m.base;
  // A profile whose online options were never chosen (word 6 is 0) would
  // create a session with no place for another player: it offers the
  // transport's places instead (the host and the consoles it exchanges with).
  const int32_t w6 = OnlineOption(6);
  b.totalSlots = w6 > 0 ? w6 : kDefaultSessionSlots;
  b.privateSlots = OnlineOption(7);
  b.gameMode = 1;
  // The language goes through two maps, first into option order and then into the session value. A
  // search takes its value from option 19 and needs the second map only.
  b.context11 = MapSessionOptionIndex(MapOptionOrder(int32_t(uint32_t(Services().language))));
  b.context16 = OnlineOption(8) != 0 ? 1 : 0;
  if (gameType != 0) {
    b.gameType = 1;
    m.context12 = MapRange0To2(OnlineOption(0));
    m.context13 = MapCreateSettingC(OnlineOption(1));
    b.sessionProperty2F = 0;
    m.context14 = MapRange0To3(OnlineOption(5));
  } else {
    // Game type 0 has fixed rules, so only option 9 is read for it.
    b.gameType = 0;
    m.context12 = 0;
    m.context13 = 2;
    b.sessionProperty2F = OnlineOption(9);
    m.context14 = 0;
  }
  WriteCreateChoices(v);
}

// Rewrites the rules of a session that is already described; slots, game type and language stay.
// Options left at 0 for contexts 10 and 9 are drawn at random again, so two calls can give
// different results.
void WriteSessionSettings(uint32_t screen) {
  TraceCall("WriteSessionSettings");
  LobbyView v(screen);
  if (v.managerAddress() == 0) return;
  OnlineManager& m = v.manager();
  if (v.standard()) {
    m.context12 = MapRange0To2(OnlineOption(0));
    m.context13 = MapCreateSettingC(OnlineOption(1));
    m.context14 = MapRange0To3(OnlineOption(5));
  } else {
    m.base.sessionProperty2F = OnlineOption(9);
  }
  WriteCreateChoices(v);
}

// Fills the local player's net words, which the player lists show. The standard type takes options
// 21 and 22 and does not touch word 1; the other type takes the user's statistics row, so that row
// must have been read before.
void SetNetStateFromScreen(uint32_t screen) {
  TraceCall("SetNetStateFromScreen");
  LobbyView v(screen);
  if (v.managerAddress() == 0) return;
  OnlineManager& m = v.manager();
  m.base.localPlayer.flagB = TableSet(v.optionTables()).featureFlag6 != 0 ? 1 : 0;
  PlayerNetState& n = m.localNetState;
  if (v.standard()) {
    // A saved value above kNetWordCap is sent as kNetWordCap.
    const auto capped = [](int32_t w) { return uint32_t(w > kNetWordCap ? kNetWordCap : w); };
    NetWord2(n) = capped(OnlineOption(21));
    NetWord3(n) = capped(OnlineOption(22));
  } else if (v.s.ownRow.rank != 0) {
    NetWord1(n) = v.s.ownRow.rating;
    // Word 2 takes column 3 and word 3 takes column 2; the crossed order has to be kept.
    NetWord2(n) = uint32_t(int32_t(v.s.ownRow.column3));
    NetWord3(n) = uint32_t(int32_t(v.s.ownRow.column2));
  } else {
    // Rank 0 means no row on the board, so the player starts from the fixed rating with both
    // counts at 0.
    NetWord1(n) = kUnrankedRating;
    NetWord2(n) = 0;
    NetWord3(n) = 0;
  }
}

// entry is a place in the shown player list, where 0 is the local player and only occupied records
// count; roleIndex is a place in the record table. With records 0, 2 and 5 occupied, entry 2 gives
// roleIndex 2 and entry 3 gives 5.
void SetPlayerTarget(uint32_t screen, int32_t on, int32_t entry) {
  TraceCall(fmt::format("SetPlayerTarget({}, {})", on, entry));
  LobbyView v(screen);
  if (v.managerAddress() == 0) return;
  PlayerRecord& local = v.manager().base.localPlayer;
  if (on == 0) {
    // roleIndex keeps its old value, so it has a meaning only while role is 2.
    local.role = 1;
    return;
  }
  local.role = 2;
  int32_t count = 0;
  for (int32_t k = 0; k < kRemotePlayerRecords; ++k) {
    const uint32_t record = RemotePlayerRecord(v.managerAddress(), k);
    // Empty records are passed over without being counted, as in the list the player chose from.
    // If entry matches none, roleIndex stays as it was although role is already 2.
    if (record == 0 || PlayerRecordAt(record).xuid == 0) continue;
    if (++count == entry) {
      local.roleIndex = k;
      return;
    }
  }
}

}  // namespace game
