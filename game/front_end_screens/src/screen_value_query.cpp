// The screen movies' value query: one numbered value of the screen, its
// progress block, its record tables or the online state; a few ids also act
// (the sign-in check of an entry, selection resets, the option apply and the
// map menu's re-initialisation). Every other id answers from the screen's
// value table.
#include "game/controllers/controller_record.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/screen_queries.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_lobby.h"
#include "game/online_screens/result_screen.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/save_driver.h"
#include "game/support/call_trace.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "outside_calls.h"
#include "query_context.h"
#include "rex/memory.h"

namespace game {

namespace {

// Answers numbered questions about the screen and carries out the actions tied to some of them.
// QueryScreenValue lets a running map menu answer first, then passes the id to Dispatch, whose
// unlisted ids end in ValueTable. Helpers receive a QueryContext, which refers to the live screen
// and progress block, so a write made by one query is seen by the next. SigninCheck, for example,
// stores the list choice that Confirm later copies into the progress block.
constexpr int32_t kPromptOutcomeAccepted = 4;
constexpr int32_t kPromptOutcomeRefused = 1;
constexpr int32_t kPromptOutcomeDone = 3;
constexpr int32_t kOptionsPromptItem = 6;
constexpr int32_t kSigninPromptItem = 18;
constexpr int32_t kNoUser = -1;

// The largest byte +44 (by +45 with `second`) among the items of the keys;
// from 0.
int32_t BestGroup(uint32_t tables, int32_t count, int32_t category) {
  int32_t best = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (GetItemCategory(tables, j) == category && GetItemGroup(tables, j) > best) best = GetItemGroup(tables, j);
  }
  return best;
}
int32_t BestVariant(uint32_t tables, int32_t count, int32_t category, int32_t group, uint32_t skip_filter) {
  int32_t best = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (GetItemCategory(tables, j) != category || GetItemGroup(tables, j) != group) continue;
    // Only items of unlock kind 3 are subject to the filter; others count even when their word is
    // 0. If variants 2 and 5 match and 5 is of kind 3 with a 0 word, the result is 2. A
    // skip_filter of 0 turns the test off.
    if (skip_filter != 0 && GetItemUnlockKind(tables, j) == 3 && SetArrayWord(skip_filter, count, j) == 0) continue;
    if (GetItemByte45(tables, j) > best) best = GetItemByte45(tables, j);
  }
  return best;
}

// The prompt tail: refused (neither accepted nor 1) marks the prompt done.
int32_t PromptTail(const QueryContext& q) {
  const int32_t outcome = q.Word(kPromptOutcome);
  // Outcomes 4 and 1 both answer 1 and leave kPromptDone alone; any other, such as 3, sets it and
  // answers 0.
  if (outcome != kPromptOutcomeAccepted && outcome != kPromptOutcomeRefused) {
    q.SetWord(kPromptDone, 1);
    return 0;
  }
  return 1;
}

int32_t Confirm(const QueryContext& q) {
  FrontEndScreen& s = q.s;
  // Cleared before the tests so that both early returns leave it 0; value id 430 reports this
  // word.
  s.word11940 = 0;
  if (q.Word(kPromptOutcome) != kPromptOutcomeAccepted) return 0;
  // A held confirmation uses up one accepted query: it clears the hold, sets answer1 to 4 and
  // answers 0 without touching the progress block. The next query with outcome 4 goes on to the
  // steps below.
  if (q.Word(kConfirmHeld) != 0) {
    q.SetWord(kConfirmHeld, 0);
    s.answer1 = 4;
    return 0;
  }
  s.word11940 = 1;
  q.p.rivalMode = 0;
  // listRecord is an index into the stage table while stageKey holds that stage's field 52, so the
  // index is converted here; SigninCheck does the reverse search.
  q.p.stageKey = GetStageField52(q.tables, s.listRecord);
  q.p.selectedCategory = s.listCategory;
  s.spinItem = s.listRecord;
  q.p.optionWordA = 0;
  s.answer10 = 0;
  return 1;
}

int32_t SigninCheck(const QueryContext& q) {
  FrontEndScreen& s = q.s;
  s.answer3 = 0;
  s.choiceSecondKey = -1;
  s.choiceFirstKey = -1;
  s.textureSetActive = 0;
  const int32_t stages = s.recordTables.stageCount;
  // The first stage with the current key wins. When none has it, listRecord keeps its earlier
  // value.
  for (int32_t j = 0; j < stages; ++j) {
    if (GetStageField52(q.tables, j) == q.p.stageKey) {
      s.listRecord = j;
      break;
    }
  }
  s.listCategory = q.p.selectedCategory;
  const bool on_live = IsActiveUserOnLive() != 0;
  if (on_live) {
    s.answer10 = 1;
  } else {
    // Without a Live sign-in the answer is 0 and menu item 18 is raised; answer10 is left as it
    // was.
    s.listShown = -1;
    s.menuActionFlag = 1;
    CheckMenuItemAction(q.screen + kFrontEndMenuRecord, kSigninPromptItem, 0);
  }
  return on_live ? 1 : 0;
}

// The record that the three slot words of player 0 name.
void FindPreviewItem(const QueryContext& q) {
  // Compares category, group and variant of player 0 whoever the current player is. If no item has
  // all three, detailRecord stays unchanged.
  const int32_t items = q.s.recordTables.itemCount;
  for (int32_t j = 0; j < items; ++j) {
    if (GetItemCategory(q.tables, j) == q.p.localCategory[0] && GetItemGroup(q.tables, j) == q.p.localGroup[0] &&
        GetItemByte45(q.tables, j) == q.p.localVariant[0]) {
      q.s.detailRecord = j;
      return;
    }
  }
}

// The value table binds an id to the address of the variable it reads
// (the screen's build writes the addresses): the answer is the word there.
// A target of 0 ends the table.
int32_t ValueTable(const FrontEndScreen& s, int32_t id) {
  // The target is tested before the id, so an entry behind a 0 target is never reached, and a
  // table without one stops at kFrontEndTableEntries. With duplicate ids the first entry answers.
  for (uint32_t i = 0; i < kFrontEndTableEntries; ++i) {
    const uint32_t target = s.valueTargets[i];
    if (target == 0) return 0;
    if (s.valueIds[i] == id) return Load<int32_t>(target);
  }
  return 0;
}

// With no online manager the result is -1, which fails the comparisons with 5 in id 625 and 1 in
// id 688.
int32_t OnlineSubState(const QueryContext& q) {
  const uint32_t m = q.s.onlineManager;
  return m == 0 ? -1 : int32_t(OnlineManagerGet100(m));
}
uint32_t OnlineTransport(const QueryContext& q) {
  const uint32_t m = q.s.onlineManager;
  return m == 0 ? 0 : OnlineManagerGet24(m);
}
uint32_t LocalPlayer(const QueryContext& q) {
  const uint32_t m = q.s.onlineManager;
  return m == 0 ? 0 : OnlineManagerMember152(m);
}

int32_t Dispatch(const QueryContext& q, int32_t id) {
  FrontEndScreen& s = q.s;
  ProgressBlock& p = q.p;
  const uint32_t t = q.tables;
  const RecordTableSet& set = s.recordTables;
  const int32_t items = set.itemCount;
  const bool per_player = s.perPlayerMode != 0;
  switch (id) {
    case 1:
    case 3:
    case 7: s.exchangeB = 1; return 1;
    case 9: return GetSaveDriverEntryWord(q.screen + kFrontEndMenuRecord);
    case 111:
      // This query also corrects state: category 5 without its flag is stored as 1, so later
      // queries see the replacement too. List id 110 reports the same flag for n = 5.
      if (p.selectedCategory == 5 && set.category5Flag == 0) {
        p.selectedCategory = 1;
        return 1;
      }
      return p.selectedCategory;
    case 120:
    case 670: return BestGroup(t, items, per_player ? q.PlayerWord(p.localCategory) : int32_t(p.selectedCategory));
    case 122:
    case 672: {
      if (per_player) return BestVariant(t, items, q.PlayerWord(p.localCategory), q.PlayerWord(p.localGroup), 0);
      // A pending choice overrides the stored group, as in the list query's VariantAvailable; the
      // two must stay alike.
      const int32_t second = s.pendingChoice != 0 ? int32_t(s.pendingChoices[0]) : q.CategoryWord(p.categoryGroup);
      return BestVariant(t, items, p.selectedCategory, second, 0);
    }
    case 124:
    case 674:
    case 912: return GetItemField24(t, s.detailRecord);
    case 125:
    case 675: return per_player ? q.PlayerWord(p.localGroup) : q.CategoryWord(p.categoryGroup);
    case 126:
    case 676: return per_player ? q.PlayerWord(p.localVariant) : q.CategoryWord(p.categoryVariant);
    // Keys above 15 start again from 1: 16 answers 1, while 15 stays 15.
    case 133: return p.stageKey > 15 ? p.stageKey - 15 : int32_t(p.stageKey);
    case 142:
      // The list is built before entryGroup is read, so the answer is the group as it stands after
      // the build.
      BuildVisibleList(t, 1);
      return p.entryGroup;
    case 143: return p.entryGroup == 4 ? 1 : int32_t(p.entryOrdinal);
    case 325: {
      const int32_t k = set.advancedCounterReward;
      // Two keys in one number: field 4 = 2 and field 8 = 7 give 2007. An index of -1 means no
      // reward and answers 0.
      return k == -1 ? 0 : 1000 * GetRewardField4(t, k) + GetRewardField8(t, k);
    }
    case 327: {
      const int32_t k = set.firstNotedEvent;
      return k == -1 ? 0 : 1000 * GetEventField4(t, k) + GetEventField8(t, k);
    }
    case 328: return set.completedMajor;
    case 329: return set.grantRaised;
    case 330: return set.allEventsFinal;
    case 331: return set.newlyCompleteReward != -1 ? 1 : 0;
    case 405:
    case 605: return 0;
    // OnlineSetupWord answers 0, so without answer7 the result is whatever MapItemCodeToItem gives
    // for code 0.
    case 406: return s.answer7 != 0 ? MapSelectionToItem(q.Word(14868)) : MapItemCodeToItem(OnlineSetupWord(144));
    case 407: return s.answer7 != 0 ? Load<uint8_t>(q.screen + 14901) : 0;
    case 408: return SigninCheck(q);
    case 410:
    case 829:
    case 1000: return q.Word(kPromptOutcome) != kPromptOutcomeRefused ? 1 : 0;
    case 411:
    case 830: return GuestRef<SaveDriver>(SaveDriverObject())->slotSummaryCount;
    case 412:
      s.word11940 = 0;
      // Only an accepted prompt resets the rival mode, whereas word11940 is cleared for every
      // outcome.
      if (q.Word(kPromptOutcome) == kPromptOutcomeAccepted) p.rivalMode = 0;
      return PromptTail(q);
    case 420: {
      const uint32_t e = q.CursorEntry64(true);
      return e == 0 ? 0 : MapSelectionToItem(StatsRecordAt(e).column8);
    }
    case 421: {
      const uint32_t e = q.CursorEntry64(false);
      return e == 0 ? 0 : StatsRecordAt(e).friendFlag;
    }
    case 423: return Confirm(q);
    case 424: {
      const uint32_t e = q.CursorEntry64(true);
      return e == 0 ? 0 : StatsRecordAt(e).column7Bit30;
    }
    case 425: {
      const uint32_t e = q.CursorEntry64(true);
      return e == 0 ? 0 : StatsRecordAt(e).column7Bit31;
    }
    case 430: return s.word11940;
    case 431: return p.rivalMode != 2 ? 1 : 0;
    case 440: return GetStageField52(t, s.listRecord);
    case 441: return s.listCategory;
    // The own row counts as present only while its rank is not 0. The map reopening below sets the
    // rank to 0, which sends this id and 607 to their fallbacks.
    case 606: return s.ownRow.rank != 0 ? MapSelectionToItem(q.Word(14952)) : MapItemCodeToItem(OnlineSetupWord(144));
    case 607: return s.ownRow.rank != 0 ? Load<uint8_t>(q.screen + 14965) : set.featureFlags[6];
    case 623: {
      const uint32_t transport = OnlineTransport(q);
      return transport == 0 ? 0 : Load<int32_t>(transport + 112);
    }
    case 624: return GetStageField52(t, q.Word(12352));
    case 625: {
      // Passing this test also proves that there is an online manager, since without one the
      // sub-state is -1. State 1 then answers 2, states 2 to 4 answer 1 and the rest 0.
      if (OnlineSubState(q) != 5) return 0;
      const int32_t state = int32_t(PlayerRecordGet80(LocalPlayer(q)));
      if (state == 1) return 2;
      return state >= 2 && state <= 4 ? 1 : 0;
    }
    case 633: {
      const uint32_t r = ScreenPlayerRecord(q.screen, q.Word(12316));
      return r == 0 ? -1 : GetStageField52(t, Load<int32_t>(r + 8));
    }
    case 635: {
      const uint32_t r = ScreenPlayerRecord(q.screen, q.Word(12316));
      return r == 0 ? 0 : Load<int32_t>(r + 36);
    }
    case 636: return MapOptionOrder(OnlineSetupWord(208));
    case 641: return Outside<&CheckActiveUserPrivilege>(kSystemServices) != 0 ? 1 : 0;
    // Kind 6 names no single category, so the selected one is given instead; other kinds are
    // answered as they are.
    case 661: return q.Word(12364) == 6 ? int32_t(p.selectedCategory) : q.Word(12364);
    case 680: return q.Word(12344);
    case 683: return q.Word(12348);
    case 685:
      // Any value but 4 answers 0 and changes nothing. At 4 the local player's record is set to 5
      // when there is one, and the answer is 1 either way.
      if (q.Word(13408) != 4) return 0;
      if (const uint32_t local = LocalPlayer(q); local != 0) PlayerRecordSet80(local, 5);
      return 1;
    case 688: return OnlineSubState(q) == 1 ? 1 : 0;
    case 689: {
      const uint32_t transport = OnlineTransport(q);
      // A missing transport answers 0, so the movie can't tell it from a word at +1408 that is
      // still above 0.
      return transport != 0 && Load<int32_t>(transport + 1408) <= 0 ? 1 : 0;
    }
    case 700:
      // The search comes first so that the table's word is read after detailRecord has been
      // updated.
      FindPreviewItem(q);
      return ValueTable(s, id);
    case 801: return q.PlayerWord(p.controllerLayout);
    case 802: return q.PlayerWord(p.vibration);
    case 803: {
      // A negative controller means that slot 1 is empty; it answers 0 before the controller
      // record is read.
      if (SlotController(1) < 0) return 0;
      return Load<int8_t>(ControllerRecordAddress(1) + 9) != 4 ? 1 : 0;
    }
    case 831:
      if (q.Word(kPromptOutcome) == kPromptOutcomeAccepted) s.answer1 = 2;
      return PromptTail(q);
    case 832:
    case 833:
    case 834:
    case 835:
    case 836: {
      const uint32_t i = uint32_t(id - 832);
      // The five ids follow the order of the volume levels: 834 gives i = 2 and reads 8 bytes into
      // volumeLevels. Each read also copies the level to optionValues.
      const int32_t v = Load<int32_t>(kProgressBlock + offsetof(ProgressBlock, volumeLevels) + 4 * i);
      s.optionValues[i] = v;
      return v;
    }
    case 900: return BestVariant(t, items, s.searchKeys[0], s.searchKeys[1], set.availability);
    case 910: return set.featureFlags[1];
    case 911: return set.featureFlags[0];
    case 913: return GetItemField140(t, s.detailRecord) == 2 ? 1 : 0;
    case 917: return GetItemField184(t, s.detailRecord);
    case 918: {
      const int32_t e = s.colourLayer;
      // The unsigned test sends a negative layer here too. Such a layer selects no paint array, so
      // the prompt outcome is answered instead, as for id 410.
      if (uint32_t(e) > 2) return q.Word(kPromptOutcome) != kPromptOutcomeRefused ? 1 : 0;
      const int32_t k = s.detailRecord;
      return uint32_t(k) < uint32_t(kPaintWordCount) ? int32_t(p.paintIndex[e][k]) : 0;
    }
    case 1001: return q.Word(kPromptOutcome) == kPromptOutcomeDone ? 1 : 0;
    case kMapReopenValue:
      // Both the outcome and the prompt's item must match. Accepting another item skips the block,
      // yet PromptTail still answers 1.
      if (q.Word(kPromptOutcome) == kPromptOutcomeAccepted && q.Word(kPromptItem) == kOptionsPromptItem) {
        const uint32_t slot16 = PoolSlot(q.screen, 16);
        EvaluateUnlocks(t);
        Outside<&ApplyOptionSettings>(kProgressBlock);
        Outside<&RestartMovie>(slot16);
        // Runs after the unlocks are evaluated, the options applied and the movie in slot 16
        // restarted, and is given that same slot.
        InitMovieMenuScreen(MovieMenuScreenObject(), slot16, t);
        s.ownRow.rank = 0;
      }
      return PromptTail(q);
    case kStandardSessionRaceValue: return TakeStartedSessionRace(q.screen, 1);
    case kRankedSessionRaceValue: return TakeStartedSessionRace(q.screen, 0);
    case kBoardSessionDoneValue: return s.boardSessionDone != 0 ? 1 : 0;
    case kRouteGoesOnValue: {
      // The cursor must be past the first event, inside the route and inside selectedEvents; the
      // bounds are tested before the array is indexed. With a route of 5, cursor 4 can answer 1
      // and cursor 5 answers 0.
      const int32_t cursor = p.eventCursor;
      const uint32_t map = MovieMenuScreenObject();
      // Without a map menu the length is 0, which no positive cursor is below, so the answer
      // becomes 0.
      const int32_t route = map != 0 ? int32_t(MenuAt(map).routeLength) : 0;
      // The last result screen's mode 1 (a won event with none after it)
      // ended the route: its last event is not raced again.
      return p.raceType == 0 && cursor > 0 && cursor < route && cursor < kSelectedEventCount &&
                     p.selectedEvents[cursor] >= 0 && LastResultMode() != kRouteEndResultMode
                 ? 1
                 : 0;
    }
    case kLobbyPageValue: return s.lobbyState != 0 ? 1 : 0;
    case kDialogAtRestValue: return s.menuRecord.finished != 0 && s.menuRecord.state == 0 ? 1 : 0;
    case 1004: return Outside<&GetPlayerSigninState>(kSystemServices, int32_t(SlotController(0))) != 0 ? 1 : 0;
    default: return ValueTable(s, id);
  }
}

}  // namespace

uint32_t HostScreen(uint32_t host) { return GuestRef<ScreenMovieHost>(host)->owner; }

// Members are initialised in the order of their declaration, not of this list. The screen must
// therefore be declared before s and tables, which are computed from it.
QueryContext::QueryContext(uint32_t screen_object)
    : screen(screen_object),
      s(FrontEndAt(screen)),
      tables(screen + kFrontEndRecordTables),
      p(Progress()) {}

int32_t QueryContext::Word(uint32_t offset) const { return Load<int32_t>(screen + offset); }
// Can be const because it changes the screen's memory and not the context, which lets helpers
// holding a const context still write.
void QueryContext::SetWord(uint32_t offset, int32_t value) const { Store<int32_t>(screen + offset, value); }

int32_t QueryContext::PlayerWord(const be<int32_t>* words) const {
  const int32_t i = s.currentPlayer;
  // The cast turns a negative player into a large number, so one comparison covers both ends of
  // the range.
  if (uint32_t(i) >= uint32_t(kLocalPlayerCount)) return NoteOutside(0);
  return words[i];
}

int32_t QueryContext::CategoryWord(const be<int32_t>* words) const {
  const int32_t c = p.selectedCategory;
  // Categories count from 1 and the words from 0: category 1 reads words[0]. Category 0 becomes a
  // large unsigned number and is rejected.
  if (uint32_t(c - 1) >= uint32_t(kItemCategoryCount)) return NoteOutside(0);
  return words[c - 1];
}

uint32_t QueryContext::CursorEntry64(bool with_page) const {
  const bool paged = Word(kListSource) == 2;
  const int32_t row = Word(kListRow);
  if (!paged) return ScreenListEntry64(screen, false, row);
  // Paged rows count from 1: page 2 and row 3 give entry 2 * kPageEntries + 2, or entry 2 without
  // the page. The own list above takes the row as it is and ignores with_page.
  return ScreenListEntry64(screen, true, (with_page ? kPageEntries * Word(kListPage) : 0) + row - 1);
}

// The save driver's table of 20-byte entries (its count just before them)
// lies past the driver's record, and no routine writes it: its count is 0
// and the first word of every entry, as of a negative index, is 0. Reading
// past the record would read the save layer's next globals instead.
int32_t GetSaveDriverEntryWord(uint32_t) { return 0; }
int32_t GetSaveDriverEntryCount(uint32_t) { return 0; }

int32_t OnlineSetupWord(uint32_t) {
  // The online set-up's words of the game state (its selected item and
  // option) belong to the online screens, which are not built: none chosen.
  return 0;
}

int32_t QueryScreenValue(uint32_t host, int32_t id) {
  const QueryContext q(HostScreen(host));
  if (q.s.movieMenuRuns != 0) {
    const int32_t menu_answer = GetScreenCodeValue(MovieMenuScreenObject() + kMenuCodeWords, id, kMenuCodeArrayWords);
    // An answer of -1 means that the menu has no value for the id, so a menu value that is itself
    // -1 also falls through to Dispatch.
    if (menu_answer != -1) return menu_answer;
  }
  return Dispatch(q, id);
}

}  // namespace game
