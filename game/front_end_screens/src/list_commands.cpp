// The screen commands 400 to 699: paging through the player lists, the
// system's gamer card, player review and game invite screens for a listed
// player, the save driver's request record filled from a list entry, and
// the online set-up steps started on the screen object.
#include <cstring>

#include <fmt/format.h>

#include "game/controllers/controller_record.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/online_manager/online_manager.h"
#include "game/save_data/save_driver.h"
#include "game/support/call_trace.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "outside_calls.h"
#include "query_context.h"
#include "rex/memory.h"

namespace game {

namespace {


constexpr uint32_t kExtraMovieFlag = 181;
constexpr uint32_t kStatsKind = 12244;
constexpr uint32_t kOnlineStepCode = 12280;
constexpr uint32_t kOnlineStepValue = 12284;
constexpr uint32_t kCurrentPeer = 13480;
// Paged mode has been asked for but no page opened yet. ListEntry treats it as not paged and reads
// the own array until PageTo changes it to kPagedMode.
constexpr int32_t kHeldPagedMode = 3;
constexpr int32_t kPagedMode = 2;
constexpr int32_t kSessionSettingsStep = 22;
constexpr int32_t kOnlineListStep = 38;
constexpr int32_t kOnlineInviteStep = 33;

// Raises the screen's action flag only when the menu accepts the item, and passes the menu's
// answer on. Command 435 calls the check directly, so it leaves the flag alone.
uint32_t MenuAction(uint32_t screen, int32_t item, int32_t value) {
  const uint32_t accepted = CheckMenuItemAction(screen + kFrontEndMenuRecord, item, value);
  if (accepted != 0) FrontEndAt(screen).menuActionFlag = 1;
  return accepted;
}

void RestartExtraMovie(uint32_t screen) {
  Store<uint8_t>(screen + kExtraMovieFlag, 1);
  Outside<&RestartMovie>(screen + kFrontEndTransitionSlot);
}

// Entry N of a list: in list mode 2 entry 10 x page + N - 1 of the
// downloaded list, else entry N of the own array.
uint32_t ListEntry(const QueryContext& q, bool wide, int32_t n) {
  const bool paged = q.Word(kListSource) == kPagedMode;
  // Within a downloaded page n counts from 1: page 2 with n = 3 gives 10 * 2 + 3 - 1 = 22. In the
  // own array n is the index as it stands.
  const int32_t e = paged ? kPageEntries * q.Word(kListPage) + n - 1 : n;
  return wide ? ScreenListEntry64(q.screen, paged, e) : ScreenListEntry48(q.screen, paged, e);
}

// Takes the address of an id, not the id. A zero address or a zero id opens nothing, so the
// commands can hand over a failed lookup without testing it.
void GamerCard(uint32_t id_address) {
  if (id_address == 0) return;
  const uint64_t id = Load<uint64_t>(id_address);
  if (id != 0) Outside<&OpenGamerCardUi>(kSystemServices, id);
}

// The index is checked before the address is formed, and 0 stands for no id. Callers that load
// from the result must test for it, as command 675 does.
uint32_t PlayerIdAddress(const QueryContext& q, int32_t n) {
  if (n < 0 || n >= kPlayerIds) return uint32_t(NoteOutside(0));
  return q.screen + kPlayerIdList + 8 * uint32_t(n);
}

// The online page of player ids: record +12316's ids from +824.
uint32_t PagedPlayerIdAddress(const QueryContext& q, int32_t n) {
  const uint32_t r = ScreenPlayerRecord(q.screen, q.Word(kPlayerRecordIndex));
  if (r == 0) return 0;
  // The bound is the number of 8-byte ids that fit between the list's start and the end of the
  // record, so it follows the record size if that changes.
  constexpr int32_t kIdsInRecord = int32_t((kScreenPlayerRecordSize - kPlayerRecordIdList) / 8);
  if (n < 0 || n >= kIdsInRecord) return uint32_t(NoteOutside(0));
  return r + kPlayerRecordIdList + 8 * uint32_t(n);
}

// First half of a list change: it stores the source and goes back to page 0. The stats form also
// sets the rival mode from optionWord116, by the same rule as command 431.
void Paging(const QueryContext& q, int32_t argument, bool stats) {
  q.SetWord(kListSource, argument);
  if (stats) q.p.rivalMode = q.p.optionWord116 == 0 ? 2 : 1;
  q.SetWord(kListPage, 0);
  // A request for mode 2 is parked as mode 3. PageTo can then tell a newly chosen list, which
  // needs its full start, from one that is already paging.
  if (q.Word(kListSource) == kPagedMode) q.SetWord(kListSource, kHeldPagedMode);
}

// Second half of a list change. After Paging with mode 2 the source is 3, so the full path runs:
// the movie restarts, the action flag is raised, the page is stored and the source becomes 2.
void PageTo(const QueryContext& q, int32_t argument, bool stats) {
  // Already paging and away from page 0, only the page word changes. A move from page 0 takes the
  // full path again, even in mode 2.
  if (q.Word(kListSource) == kPagedMode && q.Word(kListPage) != 0) {
    q.SetWord(kListPage, argument);
    return;
  }
  if (stats) {
    q.s.listCategory = Load<int32_t>(kProgressBlock + 7500);
    q.SetWord(kStatsKind, 1);
  }
  RestartExtraMovie(q.screen);
  q.s.menuActionFlag = 1;
  q.SetWord(kListPage, argument);
  // The online list starts its step through the step code; the stats list has set its category and
  // kind above instead.
  if (!stats) q.SetWord(kOnlineStepCode, kOnlineListStep);
  if (q.Word(kListSource) == kHeldPagedMode) {
    // listShown is cleared only in the change from held to paged mode, not when page 0 is left in
    // mode 2.
    q.s.listShown = 0;
    q.SetWord(kListSource, kPagedMode);
  }
}

// The save driver's request for the player of entry +12264.
void PlayerRequest(const QueryContext& q, bool with_time) {
  // The held mark is cleared before the entry is looked up, so command 405 drops it even when no
  // entry is found. Command 406 sets it, and only after an entry was found.
  if (with_time) q.SetWord(kConfirmHeld, 0);
  const uint32_t e = ListEntry(q, true, q.Word(kListRow));
  if (e == 0) return;
  SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
  d.transferId = uint32_t(GetLeaderboardViewId(q.screen, q.s.listRecord, q.s.listCategory));
  // The controller number is read as a signed byte and widened with its sign, so -1 arrives as
  // 0xFFFFFFFF and not as 255.
  d.transferUser = uint32_t(int32_t(int8_t(SlotController(0))));
  d.ownerId = StatsRecordAt(e).userId;
  if (with_time) {
    const StatsRecord& r = StatsRecordAt(e);
    d.slotTime = uint32_t(RowTimeSum(r));
    // The entry's name within its 16-byte field, into the driver's name.
    const std::size_t length = strnlen(r.gamerName, kRankNameSize - 1);
    // The whole field is zeroed first because the copy writes only the name's own characters;
    // otherwise the tail of a longer earlier name would remain.
    std::memset(d.playerName, 0, sizeof(d.playerName));
    std::memcpy(d.playerName, r.gamerName, length);
  } else {
    q.SetWord(kConfirmHeld, 1);
  }
  // Comes last so that the driver's record is complete when the menu item is started. A missing
  // entry returned earlier and never gets here.
  MenuAction(q.screen, 19, 0);
}

// Turns the list's selection into the progress block's stage choice. It relies on listRecord and
// listCategory being set beforehand, as command 412 does for the record and a full PageTo for the
// stats category.
void ConfirmListRecord(const QueryContext& q) {
  const int32_t record = q.s.listRecord;
  q.p.stageKey = GetStageField52(q.tables, record);
  q.p.selectedCategory = q.s.listCategory;
  q.s.spinItem = record;
  q.p.optionWordA = 0;
  // Group and ordinal belong to the stage's entry, not to the stage record, so the entry index is
  // fetched first and used for both.
  const int32_t entry = GetStageField32(q.tables, record);
  q.p.entryGroup = GetEntryGroup(q.tables, entry);
  q.p.entryOrdinal = GetEntryField8(q.tables, entry);
  q.s.answer10 = 0;
}

}  // namespace

// Runs one command by its id. An id without a case changes nothing and returns true.
bool RunListCommand(uint32_t screen, int32_t id, int32_t argument) {
  const QueryContext q(screen);
  FrontEndScreen& s = q.s;
  ProgressBlock& p = q.p;
  switch (id) {
    case 400: Paging(q, argument, true); return false;
    case 401: PageTo(q, argument, true); return false;
    case 403: GamerCard(ListEntry(q, true, argument)); return false;
    case 405: PlayerRequest(q, true); return false;
    case 406: PlayerRequest(q, false); return false;
    case 407: ConfirmListRecord(q); return false;
    case 410:
      // Uses the same search as command 412 but stores the result as the spinning item and asks
      // for its inset movie; 412 changes only the list's record.
      s.spinItem = StageListSearch(q.tables, argument);
      s.insetMovieRequest = 1;
      return true;
    case 411: s.savedCategory = argument; return true;
    case 412: s.listRecord = StageListSearch(q.tables, argument); return true;
    case 415: s.answer10 = 0; return true;
    case 430:
      // The sequence's finished byte is set again as it ends.
      s.boardSessionDone = 0;
      q.SetWord(kStatsKind, 8);
      return true;
    case 431:
      p.optionWord116 = argument;
      s.word11940 = 0;
      // Argument 0 gives rival mode 2 and any other argument mode 1, so this never sets mode 0.
      p.rivalMode = argument == 0 ? 2 : 1;
      return true;
    case 432: {
      SaveDriver& d = *GuestRef<SaveDriver>(SaveDriverObject());
      // Stage and category go into the driver's inputs before menu action 9 is started below.
      d.slotInputs[1] = uint32_t(int32_t(s.spinItem));
      d.slotInputs[2] = uint32_t(int32_t(p.selectedCategory));
      MenuAction(screen, 9, 0);
      return true;
    }
    // The argument counts from 1 and the menu value from 0, so argument 1 sends 0.
    case 434: MenuAction(screen, 10, argument - 1); return true;
    case 435: CheckMenuItemAction(screen + kFrontEndMenuRecord, 17, 0); return true;
    case 436: s.menuRecord.saveInUse = 0; return false;
    case 600: Paging(q, argument, false); return true;
    case 601: PageTo(q, argument, false); return true;
    case 603: GamerCard(ListEntry(q, false, argument)); return false;
    case 619:
      // One command with two uses: at step 22 it writes the settings of the session, at any other
      // step it begins creating one.
      if (q.Word(kOnlineStepCode) == kSessionSettingsStep) {
        WriteSessionSettings(screen);
      } else {
        BeginSessionCreate(screen, argument);
      }
      return false;
    case 630: BeginQuickMatch(screen, argument); return false;
    case 650: BeginCustomMatchSearch(screen, argument); return false;
    case 662: BeginJoinSelectedSession(screen); return false;
    // Repeats the search with the value in the online step word instead of the command's argument.
    case 664: BeginCustomMatchSearch(screen, q.Word(kOnlineStepValue)); return false;
    case 667: GamerCard(PagedPlayerIdAddress(q, argument)); return true;
    case 671: SetPlayerTarget(screen, 0, 0); return true;
    case 672: SetPlayerTarget(screen, 1, argument - 1); return true;
    case 674: GamerCard(PlayerIdAddress(q, argument)); return true;
    case 675:
      // The address is tested before the id is loaded, so an index outside the list opens no
      // review screen.
      if (const uint32_t a = PlayerIdAddress(q, argument); a != 0) {
        Outside<&OpenPlayerReviewUi>(kSystemServices, Load<uint64_t>(a));
      }
      return true;
    case 676:
      // The order of the tests matters: the manager's address must be known to be nonzero before
      // its member is read.
      if (argument == 0 && s.onlineManager != 0 && OnlineManagerGet100(s.onlineManager) == 1) {
        PlayerRecordSet80(OnlineManagerMember152(s.onlineManager), 4);
      }
      return false;
    case 677: RequestLobbyRaceStart(screen); return false;
    case 678: Outside<&OpenGameInviteUi>(kSystemServices); return false;
    case 679: q.SetWord(kOnlineStepCode, kOnlineInviteStep); return false;
    // The peer word counts from 1, so peer 1 is kicked as index 0. The command's own argument is
    // not used.
    case 684: KickListedPlayer(screen, q.Word(kCurrentPeer) - 1); return true;
    default: return true;
  }
}

}  // namespace game
