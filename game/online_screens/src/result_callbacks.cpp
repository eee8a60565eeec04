// The online result screen's movie callbacks: the event callback, the screen
// and row value callbacks, the handle callbacks on the screen's movie
// handles, and the class of the screen's link entries that binds them (with
// the text provider) to the movies.
#include <strings.h>

#include <array>
#include <cstring>
#include <string>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/controllers/controller_record.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_field_text.h"
#include "game/online_screens/result_panel.h"
#include "game/online_screens/screen_data_records.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/save_driver.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_runtime/movie_handles.h"
#include "lobby_internal.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The movie player's operations by the names the callbacks' description
// gives them (each a routine of the movie player or the UI runtime).
uint32_t MovieApplyPair(uint32_t handle, uint32_t name, uint32_t place) {
  // Callers take 0 as "this movie has no such variable"; otherwise they read the value from the
  // guest word at place.
  return CallGuest<uint32_t>(kMovieGetIntVariableAddress, handle, name, place);
}
void MovieSetVariable(uint32_t handle, uint32_t name, int32_t value) {
  CallGuest(kMovieSetIntVariableAddress, handle, name, value);
}
uint32_t MovieHandleQueryB(uint32_t handle) { return CallThroughTable<&GetMovieName>(handle); }
void MovieApplyChildA(uint32_t handle, uint32_t child, int32_t frame) {
  CallThroughTable<&GotoNamedObjectFrame>(handle, child, frame, 0u);
}
void MovieApplyChildC(uint32_t handle, uint32_t child) { CallThroughTable<&StopNamedObject>(handle, child, 0u); }
// The case-insensitive comparison of the runtime library.
int _stricmp(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

// A name a movie script passed is read no further than this, a movie's own
// name no further than its resource's name room.
constexpr uint64_t kNameTextRoom = 256;

// Outside input a movie gave: logged once per kind, then counted.
struct MovieOutsideCount {
  const char* what;
  uint64_t count = 0;
  // Movie scripts can repeat the same bad number every frame, so the first one is logged and later
  // ones just raise the count.
  void Note(int32_t value) {
    if (count++ != 0) return;
    if (auto* log = CoreLogger()) log->warn("[online] result movie: {} {} is outside; nothing is read or written", what, value);
  }
};
MovieOutsideCount g_movie_row_outside{"row number"};
MovieOutsideCount g_movie_word_outside{"packed word index"};
MovieOutsideCount g_movie_entry_outside{"race entry index"};
MovieOutsideCount g_movie_flag_outside{"record flag index"};
MovieOutsideCount g_movie_header_outside{"screen header index"};

// The two ends of a link entry: the movie handle the callback came from and the result screen that
// owns it.
struct CallbackLink {
  uint32_t handle;
  uint32_t screen;
};
CallbackLink LinkOf(uint32_t object) {
  const auto l = GuestRef<ScreenMovieListener>(object);
  return {l->handle, l->owner};
}

uint32_t MainMovieOf(uint32_t screen) { return screen + uint32_t(offsetof(OnlineResultScreen, mainMovie)); }
uint32_t MenuOf(uint32_t screen) { return screen + uint32_t(offsetof(OnlineResultScreen, menu)); }
// The index is not checked here; callers keep it below kResultScreenMovies.
uint32_t MovieHandleOf(uint32_t screen, uint32_t k) {
  return screen + uint32_t(offsetof(OnlineResultScreen, movies)) + k * kUiMovieHandleSize;
}
// A handle whose first word is 0 is empty and must not be asked for its movie.
bool HoldsMovie(uint32_t handle) { return Load<uint32_t>(handle) != 0; }

// The selected row with row number n (1-based): in friends mode the friends
// row of the page, else the page row; null (counted) outside the rows.
const StatsRecord* SelectedRow(const OnlineResultScreen& r, int32_t n) {
  const ResultBoardPanel& p = r.panel;
  if (p.mode == kPanelFriends) {
    const uint32_t rows = p.friendsRows;
    // Friends rows lie in one array over all pages, so page 2, row 3 is element 2 * kBoardPageRows
    // + 2. The sum is 64-bit because both numbers come from a movie and could overflow 32 bits.
    const int64_t k = int64_t(int32_t(p.pageIndex)) * kBoardPageRows + n - 1;
    // The limit is the array's own element count, so a short last page gives null for its missing
    // rows.
    if (rows != 0 && k >= 0 && k < int64_t(console::ArrayElementCount(rows))) {
      return GuestRef<StatsRecord>(rows + uint32_t(k) * kStatsRecordBytes).get();
    }
  } else if (n >= 1 && n <= kBoardPageRows) {
    return &p.pageRows[n - 1];
  }
  g_movie_row_outside.Note(n);
  return nullptr;
}
// Unlike SelectedRow this reads the page rows even in friends mode; the friend flag queries 402
// and 421 use it.
const StatsRecord* PageRow(const OnlineResultScreen& r, int32_t n) {
  if (n >= 1 && n <= kBoardPageRows) return &r.panel.pageRows[n - 1];
  g_movie_row_outside.Note(n);
  return nullptr;
}

// Prepares the dialog words once a menu check has passed. An answer of -1 means the player has not
// chosen yet.
void DialogReady(OnlineResultScreen& r) {
  r.dialogOpen = 1;
  r.messageFlag = 1;
  r.questionValue = 1;
  r.answerFlag = 0;
  r.answer = -1;
}
// The main movie restarted with its dialog open, no answer yet.
void OpenForAnswer(uint32_t screen) {
  OnlineResultScreen& r = ResultScreenAt(screen);
  MovieGotoFrame(MainMovieOf(screen));
  r.dialogOpen = 1;
  r.answer = -1;
  r.answerFlag = 0;
}
bool MenuCheck(uint32_t screen, int32_t item, int32_t argument) {
  return CallThroughTable<&CheckMenuItemAction>(MenuOf(screen), item, argument) != 0;
}
// Callers pass id 0 when the row or entry they were asked for does not exist.
void OpenGamerCard(uint64_t id) { CallThroughTable<&OpenGamerCardUi>(kSystemServices, id); }

// The race-mode entries the tables hold.
int32_t RaceEntries() {
  // Both ends are clamped because the result is the bound for indexing the identities and record
  // words: a negative count gives 0.
  const int32_t n = Results().resultCount;
  return n < 0 ? 0 : (n < kMaxOnlineResults ? n : kMaxOnlineResults);
}

// A header word by index -10 to 10 around the current-movie reference.
bool HeaderInRange(int32_t index) { return index >= -10 && index <= 10; }
// Index -10 is the first word, 0 lies 40 bytes in and 10 lies 80 bytes in. Callers check
// HeaderInRange first, as a wider index would reach other fields of the screen.
uint32_t HeaderWord(uint32_t screen, int32_t index) {
  return screen + uint32_t(offsetof(OnlineResultScreen, base.movieSlots)) + uint32_t(4 * (index + 10));
}

std::string NameText(uint32_t name, uint64_t room) {
  return name == 0 ? std::string() : std::string(rex::GuestStringView(name, room));
}

// The first of the 20 handles whose movie has the name (any letter case), or 0.
uint32_t FindHandleByName(uint32_t screen, uint32_t name) {
  const std::string wanted = NameText(name, kNameTextRoom);
  for (uint32_t k = 0; k < kResultScreenMovies; ++k) {
    const uint32_t handle = MovieHandleOf(screen, k);
    if (!HoldsMovie(handle)) continue;
    const uint32_t movie_name = MovieHandleQueryB(handle);
    // A movie without a name never matches, not even when the script passed an empty one.
    if (movie_name != 0 && _stricmp(NameText(movie_name, kMovieNameBytes), wanted) == 0) return handle;
  }
  return 0;
}

// The bound handle of a header index; 0 (counted when outside) without one.
uint32_t BoundHandle(uint32_t screen, int32_t index) {
  if (!HeaderInRange(index)) {
    g_movie_header_outside.Note(index);
    return 0;
  }
  // May still be 0 inside the range when nothing has been bound, so callers test the handle before
  // using it.
  return Load<uint32_t>(HeaderWord(screen, index));
}

// The native calls 13 and 15 pass the child name first.
void ApplyBoundChildABByName(uint32_t object, uint32_t child, int32_t index, int32_t value) {
  ApplyBoundChildAB(object, index, child, value);
}
void ApplyBoundChildACByName(uint32_t object, uint32_t child, int32_t index, int32_t value) {
  ApplyBoundChildAC(object, index, child, value);
}
// The value query of the native call passes the id alone.
int32_t GetResultScreenValueById(uint32_t object, int32_t id) { return GetResultScreenValue(object, id, 0); }

// Starts from the base listener's slots and replaces those the result screen answers itself; the
// rest keep the base routine. A slot's number is its place in the class table, so entries cannot
// be reordered.
constexpr std::array<ClassSlot, kListenerSlotCount> kLinkSlots = [] {
  auto slots = ScreenListenerBaseSlots();
  slots[kListenerCountSlot] = MakeClassSlot<&GetResultRowValue>();
  slots[kListenerValueSlot] = MakeClassSlot<&GetResultScreenValueById>();
  slots[kListenerSetValueSlot] = MakeClassSlot<&OnResultScreenEvent>();
  slots[8] = MakeClassSlot<&PullScreenMovieVariables>();
  slots[9] = MakeClassSlot<&ShareMovieVariables>();
  slots[10] = MakeClassSlot<&BindMovieHandleByName>();
  slots[12] = MakeClassSlot<&RestartMovieByName>();
  slots[13] = MakeClassSlot<&ApplyBoundChildABByName>();
  slots[14] = MakeClassSlot<&ApplyBoundChildPathAB>();
  slots[15] = MakeClassSlot<&ApplyBoundChildACByName>();
  slots[kListenerDrawTextSlot] = MakeClassSlot<&OnlineFieldTextCall>();
  return slots;
}();

// The routines this code reaches through CallThroughTable, listed so that they are registered
// along with the link slots.
constexpr ClassSlot kCalledSlots[] = {MakeClassSlot<&GetMovieName>(), MakeClassSlot<&GotoNamedObjectFrame>(),
                                      MakeClassSlot<&StopNamedObject>(), MakeClassSlot<&OpenGamerCardUi>(),
                                      MakeClassSlot<&GetPlayerSigninState>(), MakeClassSlot<&CheckMenuItemAction>()};

}  // namespace

// Gives 1 for sub states 1 and 5 and 0 for the rest, also when the screen has no manager.
int32_t CheckOnlineSubState(uint32_t screen) {
  const uint32_t manager = ResultScreenAt(screen).onlineManager;
  if (manager == 0) return 0;
  if (OnlineManagerAt(manager).base.subState == 1) return 1;
  return OnlineManagerAt(manager).base.subState == 5 ? 1 : 0;
}

// Movies report the player's choices here. Most cases just set words that the screen and its flow
// act on later. The ids are separate from those of GetResultScreenValue: 1110 here enters state 6,
// while there it reads the save menu's outcome.
void OnResultScreenEvent(uint32_t object, int32_t id, int32_t value) {
  const uint32_t screen = LinkOf(object).screen;
  OnlineResultScreen& r = ResultScreenAt(screen);
  ResultBoardPanel& p = r.panel;
  switch (id) {
    case 0:
    // The flow reads 1 as yes and 0 as no.
    case 1: r.answer = value; return;
    // The movie tells whether its dialog is on screen; the flow's steps wait for this word before
    // they change a text or close.
    case 3: r.dialogShown = value; return;
    case 400:
      p.mode = value;
      p.pageIndex = 0;
      // Friends mode is held as pending until the first page request, which clears the shown count
      // and turns it into the real mode.
      if (p.mode == kPanelFriends) p.mode = kPanelFriendsPending;
      return;
    case 401:
      // On a later friends page the new number is enough, since SelectedRow finds the rows by page
      // in the array already held. Other requests, including one made from friends page 0, start
      // the panel again with the dialog open.
      if (p.mode == kPanelFriends && p.pageIndex != 0) {
        p.pageIndex = value;
        return;
      }
      p.state = kPanelStart;
      r.dialogDisplayA = 1;
      r.dialogDisplayB = 1;
      OpenForAnswer(screen);
      p.pageIndex = value;
      if (p.mode == kPanelFriendsPending) {
        p.shownCount = 0;
        p.mode = kPanelFriends;
      }
      return;
    case 402: p.selectedRow = value; return;
    case 403: {
      p.state = kPanelSystemWait;
      r.dialogDisplayB = 1;
      const StatsRecord* row = SelectedRow(r, value);
      // The panel waits for the system screen even when the row is missing; the id is then 0.
      OpenGamerCard(row == nullptr ? 0 : uint64_t(row->userId));
      return;
    }
    case 415: p.live = 0; return;
    case 1100:
      // Modes 7 and 8 go to state 11 with a fresh session start and no answer, provided word C is
      // not 2 and word B is 0. Anything else goes straight to state 10.
      if ((r.resultMode == 7 || r.resultMode == 8) && GameStateWordC() != 2 && GameStateWordB() == 0) {
        r.screenState = 11;
        p.state = kPanelSessionStart;
        r.answer = -1;
        r.answerFlag = 0;
      } else {
        r.screenState = 10;
      }
      return;
    case 1101: r.screenState = 12; return;
    case 1102:
      // Outside sub states 1 and 5 the choice is dropped and the screen stays where it is.
      if (CheckOnlineSubState(screen) == 1) r.screenState = 13;
      return;
    case 1103:
      // State 14 runs the flow from step 1: for mode 7 while signed in with no menu result, or for
      // mode 9 in an active session. Otherwise the screen goes directly to 15, the state the leave
      // question also ends in after a yes.
      if ((r.resultMode == 7 && GameStateWordC() != 2 && GameStateWordB() == 0 && r.menuResult == 0 &&
           r.signedIn == 1) ||
          (r.resultMode == 9 && r.sessionActive == 1)) {
        r.screenState = 14;
        r.flowStep = 1;
      } else {
        r.screenState = 15;
      }
      return;
    case 1104:
      // A user already on Live sets just the panel's live word and the screen state stays.
      // Otherwise state 9 is entered, and the dialog is prepared if the menu check passes.
      if (IsActiveUserOnLive() != 0) {
        p.live = 1;
        return;
      }
      r.screenState = 9;
      p.shownCount = -1;
      if (MenuCheck(screen, 18, 0)) DialogReady(r);
      return;
    case 1110:
      // The state changes whether or not the check passes; the check decides only about the
      // dialog. Event 1112 differs: there a failed check leaves the state alone.
      r.screenState = 6;
      if (MenuCheck(screen, 15, 0)) DialogReady(r);
      return;
    case 1111:
      r.screenState = 7;
      if (MenuCheck(screen, 13, 0)) DialogReady(r);
      return;
    case 1112:
      if (MenuCheck(screen, 17, 0)) {
        // Saved before the state is overwritten, so that the screen can return to it.
        r.returnState = r.screenState;
        r.screenState = 8;
      }
      return;
    case 1120:
    // Movies count from 1 and the menu from 0, so 3 becomes 2. The unsigned subtraction lets the
    // lowest integer wrap instead of overflowing.
    case 1122: r.menuArgument = int32_t(uint32_t(value) - 1); return;
    case 1121:
      r.menuArgument = int32_t(uint32_t(value) - 1);
      if (MenuCheck(screen, 16, r.menuArgument)) DialogReady(r);
      return;
    case 1123:
      r.menuArgument = int32_t(uint32_t(value) - 1);
      if (MenuCheck(screen, 14, r.menuArgument)) DialogReady(r);
      return;
    case 1124:
    case 1125: MenuContinueWord(r.menu) = 0; return;
    case 1130: {
      const bool inside = value >= 0 && value < RaceEntries();
      if (!inside) g_movie_entry_outside.Note(value);
      // An entry outside the race is counted and passed on as id 0, and the steps below are still
      // set.
      OpenGamerCard(inside ? uint64_t(Results().identities[value]) : 0);
      r.personalStatsStep = 5;
      r.dialogDisplayB = 1;
      return;
    }
    case 1131: {
      const uint32_t manager = r.onlineManager;
      // Role 1 goes on to flow step 5 with a dialog waiting for an answer; any other role, or no
      // manager, ends in state 15.
      if (manager != 0 && OnlineManagerAt(manager).base.localPlayer.role == 1) {
        r.flowStep = 5;
        r.setUpWord = 0;
        r.personalStatsStep = 1;
        r.dialogDisplayB = 1;
        OpenForAnswer(screen);
      } else {
        r.screenState = 15;
      }
      return;
    }
    default: return;
  }
}

// Not a pure read: several ids also change the screen, so a movie's question can move it on. An
// unknown id gives -1.
int32_t GetResultScreenValue(uint32_t object, int32_t id, int32_t) {
  const uint32_t screen = LinkOf(object).screen;
  OnlineResultScreen& r = ResultScreenAt(screen);
  const ResultBoardPanel& p = r.panel;
  SaveDialogRecord& menu = r.menu;
  switch (id) {
    // Asking for the message, the question or id 7 also sets the answer flag, which OpenForAnswer
    // and DialogReady clear.
    case 1: r.answerFlag = 1; return r.messageFlag;
    case 3: r.answerFlag = 1; return r.questionValue;
    case 7: r.answerFlag = 1; return 1;
    case 9: return GetMenuItemSaveWord(MenuOf(screen));
    case 400: return p.shownCount;
    case 401: return p.pageIndex;
    case 405: return p.ownRow.friendFlag;
    case 407: return p.ownRow.column7Bit31;
    case 414: return p.ownRow.column7Bit30;
    case 406: return MapSelectionToItem(p.ownRow.column8);
    case 420: {
      const StatsRecord* row = SelectedRow(r, p.selectedRow);
      // The selected-row queries give -1 for a missing row, whereas GetResultRowValue gives 0.
      return row == nullptr ? -1 : MapSelectionToItem(row->column8);
    }
    case 421: {
      const StatsRecord* row = PageRow(r, p.selectedRow);
      return row == nullptr ? -1 : row->friendFlag;
    }
    case 424: {
      const StatsRecord* row = SelectedRow(r, p.selectedRow);
      return row == nullptr ? -1 : row->column7Bit30;
    }
    case 425: return 0;
    case 1100: return r.resultMode;
    // The movie's numbering is swapped against the word's: 2 becomes 1, 1 becomes 2, and anything
    // else 0.
    case 1101: return GameStateWordC() == 2 ? 1 : (GameStateWordC() == 1 ? 2 : 0);
    case 1102: return GameStateWordB();
    case 1103: return IsActiveUserOnLive() != 0 ? 1 : 0;
    case 1104: return r.statsWriteResult;
    case 1105: return r.sessionActive;
    case 1107: return Results().resultCount;
    case 1108: {
      const int32_t v = OptionDescriptor(screen + kResultBoardTables, r.courseRecord);
      // Values above 15 fold back by 15: 16 gives 1 and 20 gives 5, while 15 stays 15.
      return v > 15 ? v - 15 : v;
    }
    case 1110:
      // A finished menu with outcome 0 is told to continue and the movie gets 1; otherwise the
      // screen goes to state 5.
      if (menu.finished != 0 && menu.outcome == 0) {
        MenuContinueWord(menu) = 1;
        return 1;
      }
      r.screenState = 5;
      return 0;
    case 1120:
    case 1121: return GuestRef<SaveDriver>(SaveDriverObject())->sizeKB;
    case 1122:
      // Outcomes 4 and 1 both stop the menu and go to state 5. Outcome 4 also sets the menu
      // result, which closes the mode 7 way to state 14 in event 1103.
      if (menu.outcome == 4) {
        MenuContinueWord(menu) = 0;
        r.menuResult = 1;
        r.screenState = 5;
        return 1;
      }
      if (menu.outcome == 1) {
        MenuContinueWord(menu) = 0;
        r.screenState = 5;
        return 1;
      }
      MenuContinueWord(menu) = 1;
      return 0;
    case 1130:
      // The sign-in is asked again only while the word is 1, so it can drop to 0 here but never
      // rise.
      if (r.signedIn == 1 && CallThroughTable<&GetPlayerSigninState>(kSystemServices, int32_t(SlotController(0))) == 0) {
        r.signedIn = 0;
      }
      return r.signedIn;
    default: return -1;
  }
}

// What index means depends on the id: a row number from 1, a cell of the selected row, a race
// entry from 0 or a flag number. Missing or outside values give 0.
int32_t GetResultRowValue(uint32_t object, int32_t id, int32_t index) {
  const OnlineResultScreen& r = ResultScreenAt(LinkOf(object).screen);
  switch (id) {
    case 402: {
      const StatsRecord* row = PageRow(r, index);
      return row == nullptr ? 0 : row->friendFlag;
    }
    case 403: {
      const StatsRecord* row = SelectedRow(r, index);
      return row == nullptr ? 0 : MapSelectionToItem(row->column8);
    }
    case 404: {
      const StatsRecord* row = SelectedRow(r, index);
      return row == nullptr ? 0 : row->column7Bit31;
    }
    case 413: {
      const StatsRecord* row = SelectedRow(r, index);
      return row == nullptr ? 0 : row->column7Bit30;
    }
    case 422: {
      const StatsRecord* row = SelectedRow(r, r.panel.selectedRow);
      if (row == nullptr) return 0;
      // Each word holds five 2-bit values, so cells 0 to 14 fill three words. Cell 7 is in word 1
      // at shift 4. A negative index turns into a huge unsigned number and fails the test below.
      const uint32_t word = uint32_t(index) / 5;
      if (word > 2) {
        g_movie_word_outside.Note(int32_t(word));
        return 0;
      }
      const uint32_t packed[3] = {uint32_t(int32_t(row->column5)), uint32_t(int32_t(row->column6)),
                                  uint32_t(int32_t(row->column7))};
      return int32_t((packed[word] >> (2 * (uint32_t(index) % 5))) & 3);
    }
    case 1106:
      if (index < 0 || index >= RaceEntries()) {
        g_movie_entry_outside.Note(index);
        return 0;
      }
      return int32_t(uint32_t(Results().recordWords[index]));
    case 1109:
      // Index 0 is the whole record's flag, 1 to 3 are the splits.
      if (index == 0) return r.newRecordFlag;
      if (index >= 1 && index <= 3) return r.splitRecordFlags[index - 1];
      g_movie_flag_outside.Note(index);
      return 0;
    default: return 0;
  }
}

// Pushes the calling movie's shared variables to the screen's other movies;
// PullScreenMovieVariables goes the other way, from the first movie to the caller.
void ShareMovieVariables(uint32_t object) {
  const CallbackLink l = LinkOf(object);
  GuestStackFrame frame;
  const uint32_t place = frame.Allocate(4);
  for (uint32_t k = 0; k < kSharedResultVariables; ++k) {
    const uint32_t name = SharedResultVariableName(k);
    // A variable the calling movie lacks is skipped, so the other movies keep their value.
    if (MovieApplyPair(l.handle, name, place) == 0) continue;
    const int32_t value = Load<int32_t>(place);
    for (uint32_t m = 0; m < kResultScreenMovies; ++m) {
      const uint32_t handle = MovieHandleOf(l.screen, m);
      // Empty handles and the calling movie itself are left out.
      if (HoldsMovie(handle) && handle != l.handle) MovieSetVariable(handle, name, value);
    }
  }
}

void PullScreenMovieVariables(uint32_t object) {
  const CallbackLink l = LinkOf(object);
  GuestStackFrame frame;
  const uint32_t place = frame.Allocate(4);
  for (uint32_t k = 0; k < kSharedResultVariables; ++k) {
    const uint32_t name = SharedResultVariableName(k);
    if (MovieApplyPair(MovieHandleOf(l.screen, 0), name, place) == 0) continue;
    // Variable 0 does not carry the first movie's value but the screen state as 1950 + 10 * state:
    // state 4 gives 1990.
    const int32_t value =
        k == 0 ? int32_t(1950u + 10u * uint32_t(int32_t(ResultScreenAt(l.screen).screenState))) : Load<int32_t>(place);
    MovieSetVariable(l.handle, name, value);
  }
}

void BindMovieHandleByName(uint32_t object, uint32_t name, int32_t index) {
  const CallbackLink l = LinkOf(object);
  if (!HeaderInRange(index)) {
    g_movie_header_outside.Note(index);
    return;
  }
  const uint32_t handle = FindHandleByName(l.screen, name);
  // When no movie has the name, the earlier binding stays in place.
  if (handle != 0) Store<uint32_t>(HeaderWord(l.screen, index), handle);
}

void RestartMovieByName(uint32_t object, uint32_t name) {
  const uint32_t handle = FindHandleByName(LinkOf(object).screen, name);
  if (handle != 0) MovieGotoFrame(handle);
}

void ApplyBoundChildPathAB(uint32_t object, int32_t index, uint32_t child, uint32_t label) {
  const uint32_t screen = LinkOf(object).screen;
  // Moves the child to the label before the second step acts on it. The binding is read anew for
  // each step, so a binding changed by the first call is respected.
  if (const uint32_t h = BoundHandle(screen, index); h != 0) MovieApplyChildPathA(h, child, label);
  if (const uint32_t h = BoundHandle(screen, index); h != 0) MovieApplyChildB(h, child);
}

// Like ApplyBoundChildPathAB, but the child goes to a frame number instead of a label.
void ApplyBoundChildAB(uint32_t object, int32_t index, uint32_t child, int32_t value) {
  const uint32_t screen = LinkOf(object).screen;
  if (const uint32_t h = BoundHandle(screen, index); h != 0) MovieApplyChildA(h, child, value);
  if (const uint32_t h = BoundHandle(screen, index); h != 0) MovieApplyChildB(h, child);
}

void ApplyBoundChildAC(uint32_t object, int32_t index, uint32_t child, int32_t value) {
  const uint32_t screen = LinkOf(object).screen;
  if (const uint32_t h = BoundHandle(screen, index); h != 0) MovieApplyChildA(h, child, value);
  // The closing step stops the child at the frame just set.
  if (const uint32_t h = BoundHandle(screen, index); h != 0) MovieApplyChildC(h, child);
}

void WriteResultPanelImageData() {
  // Runs one past the last name on purpose: that extra room is cleared and gets no text. The names
  // must be written before movies share or pull variables, as both pass these addresses.
  for (uint32_t k = 0; k <= kSharedResultVariables; ++k) {
    std::memset(GuestToHost(SharedResultVariableName(k)), 0, kResultNameRoom);
    if (k < kSharedResultVariables) rex::WriteGuestString(SharedResultVariableName(k), kSharedResultVariableTexts[k]);
  }
}

uint32_t ResultScreenLinkClass() {
  // Built in guest memory on the first call and kept, so every link entry gets the same table
  // address.
  static const uint32_t table = [] {
    const uint32_t t = rex::memory::AllocateGuestData(4 * kListenerSlotCount);
    WriteClassTable(t, kLinkSlots);
    return t;
  }();
  return table;
}

void RegisterResultPanelRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kLinkSlots);
  RegisterClassTable(builder, kCalledSlots);
}

}  // namespace game
