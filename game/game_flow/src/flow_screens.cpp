/*
 * Lays out the front end's screens in guest memory, builds and tears them down, and fills the
 * class tables their calls go through. A screen or embedded record carries its class table's
 * address in its first word, so WriteFlowScreenClassTables has to run before a slot is called. The
 * initialisers construct the screen set, the two race menu screens and the element list, then
 * queue the matching exit routines with atexit. SetMenuTextsAndPage opens the menu: its text
 * record reaches BuildLargeListScreen through a slot, then the list texts and the page request
 * follow.
 */
#include "game/game_flow/flow_screens.h"

#include <array>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "console/crt.h"
#include "console/heap.h"
#include "game/front_end/front_end_utilities.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/screen_build.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/front_end/selection_screen.h"
#include "game/game_flow/front_end_flow.h"
#include "game/game_flow/game_state.h"
#include "game/online/stats_record.h"
#include "game/online_screens/screen_records.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/support/stack_frame.h"
#include "game/support/stand_in.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_host.h"
#include "game/ui_runtime/record_vectors.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/memory/guest_heap.h"

namespace game {

// The large list screen is the front end's screen object.
static_assert(offsetof(FrontEndScreen, pool) == kLargeListElements);
// The constructor below works with kLargeList offsets while the build reads the same bytes through
// FrontEndScreen. These checks tie the two views together: a field moved in only one of them stops
// the build here instead of corrupting a neighbour at run time.
static_assert(offsetof(FrontEndScreen, hosts) == kLargeListEntries);
static_assert(kLargeListEntryCount == kFrontEndPoolSlots + 1);  // with the transition slot's host
static_assert(offsetof(FrontEndScreen, transitionSlot) == kLargeListElement);
static_assert(offsetof(FrontEndScreen, textureCount) == kLargeListSelectionIndex);
static_assert(offsetof(FrontEndScreen, textureSet) == kLargeListSelection);
static_assert(offsetof(FrontEndScreen, playerList) == kLargeListOnlineRecord);
static_assert(offsetof(FrontEndScreen, recordTables) == kLargeListRecordTables);
static_assert(kLargeListMovieReferences == kMainMovieReference);
static_assert(sizeof(FrontEndScreen) == kLargeListSize);

namespace {

// The classes of the screens and their records (ours, written always).
enum ScreenClass : uint32_t {
  // The order matters: WriteFlowScreenClassTables treats everything from kListEntryClass on as a
  // record and gives it the element base's destructor. A new screen class therefore belongs before
  // kListEntryClass, and kScreenClassCount stays last because it sizes the table block.
  kLargeListClass,
  kSmallListClass,
  kSelectionScreenClass,
  kListEntryClass,
  kSmallListEntryClass,
  kSelectionRecordClass,
  kOnlineScreenRecordClass,
  kTextSetRecordClass,
  kPageRecordClass,
  kScreenClassCount,
};

// The tables lie back to back in one block allocated on the first call, so a table's address stays
// the same for the whole run. Class 2, kSelectionScreenClass, starts 2 * 4 * kScreenSlotCount
// bytes into it.
uint32_t ScreenClassTable(ScreenClass which) {
  static const uint32_t block = rex::memory::AllocateGuestData(4 * kScreenSlotCount * kScreenClassCount);
  return block + 4 * kScreenSlotCount * which;
}

// There is room for two screens and the index is not checked, so only 0 and 1 are valid.
uint32_t RaceMenuScreen(uint32_t index) {
  static const uint32_t block = rex::memory::AllocateGuestData(2 * kSelectionScreenSize);
  return block + kSelectionScreenSize * index;
}

// Names sit at a fixed stride; one longer than kMenuTextNameRoom would run into the next.
uint32_t MenuTextName(uint32_t index) { return kMenuTextNames + kMenuTextNameRoom * index; }

void InitElements(uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) InitUiMovieHandle(first + kUiMovieHandleSize * i);
}

// Writes just the class word at the head of each entry; the entry's other fields keep what they
// hold.
void StoreEntryClasses(uint32_t first, uint32_t count, uint32_t table) {
  for (uint32_t i = 0; i < count; ++i) Store<uint32_t>(first + kListEntrySize * i, table);
}

// The entries go back to the element base class, last first.
void ResetEntryClasses(uint32_t first, uint32_t count) {
  // The test comes before the decrement, which keeps the unsigned index from wrapping: a count of
  // 3 visits 2, 1, 0, and a count of 0 visits nothing.
  for (uint32_t i = count; i-- > 0;) Store<uint32_t>(first + kListEntrySize * i, ElementBaseClassTable());
}

void InitStats(uint32_t first, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) InitStatsRecord(first + kStatsRecordSize * i);
}

// Looks the routine up through the screen's own class word, so one call reaches whatever that
// class put in the slot. The screen goes first; arguments the caller leaves out are passed as 0.
uint32_t CallScreenSlot(uint32_t screen, uint32_t slot, uint32_t a = 0, uint32_t b = 0) {
  return CallGuest<uint32_t>(VirtualRoutine(screen, slot), screen, a, b);
}

// Finds the text by name in the game state object, so WriteMenuTextNames must have written the
// names first.
uint32_t MenuTextMember(uint32_t index) { return FindNamedMemberData(kGameStateObjectAddress, MenuTextName(index)); }

// The screen classes with a deleting destructor of their own in slot 0.
constexpr std::pair<ScreenClass, ClassSlot> kDeleteSlots[] = {
    {kLargeListClass, MakeClassSlot<&DeleteLargeListScreen>()},
    {kSmallListClass, MakeClassSlot<&DeleteSmallListScreen>()},
    {kSelectionScreenClass, MakeClassSlot<&DeleteSelectionScreen>()},
};
constexpr ClassSlot kSingleElementDeleteSlot = MakeClassSlot<&DeleteSingleElementScreen>();
// Goes into the texts slot, so handing the menu screen its texts is also what builds its movies.
constexpr ClassSlot kLargeListBuildSlot = MakeClassSlot<&BuildLargeListScreen>();
constexpr ClassSlot kLargeListLeaveSlot = MakeClassSlot<&LeaveFrontEndScreen>();
// Its request handler: the page selection's record is a screen entry (its
// sub-kind the page).
constexpr ClassSlot kLargeListRequestSlot = MakeClassSlot<&RunScreenHandlerB>();
// Its PostDrawUpdate: the front-end screen's drawing-time step, after its
// per-frame step of the same update (PreDrawUpdate): the map menu gets one
// tick a frame; then the transition slot's input hook, which advances,
// feeds and draws the save dialog's movie while the dialog is open (over
// the screen's other movies).
}  // namespace

uint32_t LargeListPostDrawUpdate(uint32_t screen) {
  RunScreenVideoLayerAfterDispatch(screen);
  PostTransitionMovieInput(screen);
  return 0;
}

namespace {
constexpr ClassSlot kLargeListPostDrawSlot = MakeClassSlot<&LargeListPostDrawUpdate>();

// The menu screen's PreDrawUpdate: the front-end screen's per-frame step,
// then the screen is drawn in the front end's menu phases only (its movies
// keep advancing while the front end loads or shows another screen; the
// step itself always answers 0 and leaves the drawing to the flow).
uint32_t LargeListPreDrawUpdate(uint32_t screen) {
  RunFrontEndScreen(screen);
  // 0 lets the screen be drawn and 1 holds the drawing back; the step before it has run either
  // way.
  return FrontEndPhaseShowsMenu() ? 0 : 1;
}
constexpr ClassSlot kLargeListPreDrawSlot = MakeClassSlot<&LargeListPreDrawUpdate>();
// Its SuspendedUpdate: while the screen is suspended (the map menu's video
// plays on a movie layer) its movies rest, but its per-frame step goes on,
// which sees the video's end.
uint32_t LargeListSuspendedUpdate(uint32_t screen) { return RunFrontEndScreen(screen); }
constexpr ClassSlot kLargeListSuspendedSlot = MakeClassSlot<&LargeListSuspendedUpdate>();

// The menu movies' sound callback: their sounds play as menu cues only in
// the menu's phases (the movies keep advancing, and re-entering their focus
// frames, while a race runs).
void LargeListMovieSound(uint32_t name) {
  if (FrontEndPhaseShowsMenu()) OnMovieSoundCommand(name);
}
constexpr ClassSlot kLargeListSoundSlot = MakeClassSlot<&LargeListMovieSound>();

// An exit routine takes no arguments, so each of these three looks up its own object.
void ExitScreenSet() { DestroyScreenSetGlobal(ScreenSetObject()); }
void ExitRaceMenuScreenA() { DestroySelectionScreen(RaceMenuScreenA()); }
void ExitRaceMenuScreenB() { DestroySelectionScreen(RaceMenuScreenB()); }

// The initialisers pick their exit routine by position: 0 the screen set, 1 screen A, 2 screen B.
// Reordering this list would tear down the wrong object at exit.
constexpr ClassSlot kScreenExitSlots[] = {MakeClassSlot<&ExitScreenSet>(), MakeClassSlot<&ExitRaceMenuScreenA>(),
                                    MakeClassSlot<&ExitRaceMenuScreenB>()};
constexpr ClassSlot kScreenInitialiserSlots[] = {MakeClassSlot<&ScreenSetInitialiser>(),
                                           MakeClassSlot<&RaceMenuScreenAInitialiser>(),
                                           MakeClassSlot<&RaceMenuScreenBInitialiser>()};

}  // namespace

uint32_t RaceMenuScreenA() { return RaceMenuScreen(0); }
uint32_t RaceMenuScreenB() { return RaceMenuScreen(1); }

// Prepares the memory only; the movies come later, in BuildLargeListScreen. The class word is
// stored after the base set-up, so the object ends up with this class whatever the base leaves
// there.
void ConstructLargeListScreen(uint32_t screen) {
  InitScreenObject(screen);
  Store<uint32_t>(screen, ScreenClassTable(kLargeListClass));
  InitElements(screen + kLargeListElements, kLargeListElementCount);
  // The entries are the pool's movie hosts.
  StoreEntryClasses(screen + kLargeListEntries, kLargeListEntryCount, ScreenMovieHostClass());
  InitUiMovieHandle(screen + kLargeListElement);
  Store<uint32_t>(screen + kLargeListSelection, ScreenClassTable(kSelectionRecordClass));
  InitScreenSelectionRecord(screen + kLargeListSelection);
  Store<uint32_t>(screen + kLargeListOnlineRecord, ScreenClassTable(kOnlineScreenRecordClass));
  ClearOnlinePlayerList(screen + kLargeListOnlineRecord);
  InitStats(screen + kLargeListStats, 10);
  InitStatsRecord(screen + kLargeListLastStats);
  ClearRecordTableSet(screen + kLargeListRecordTables);
}

// The class word is set back first, as a C++ destructor does, so a slot call during the tear-down
// still finds this class. The screen base is restored last, once the parts this class added are
// done with.
void DestroyLargeListScreen(uint32_t screen) {
  Store<uint32_t>(screen, ScreenClassTable(kLargeListClass));
  ReleaseRecordTables(screen + kLargeListRecordTables);
  ResetEntryClasses(screen + kLargeListEntries, kLargeListEntryCount);
  // The word right behind the single movie handle is a class word too, and returns to the element
  // base like those of the entries.
  Store<uint32_t>(screen + kLargeListElement + kUiMovieHandleSize, ElementBaseClassTable());
  RestoreScreenObjectBase(screen);
}

void ConstructSmallListScreen(uint32_t screen) {
  InitScreenObject(screen);
  Store<uint32_t>(screen, ScreenClassTable(kSmallListClass));
  InitElements(screen + kSmallListElements, kSmallListElementCount);
  InitUiMovieHandle(screen + kSmallListElement);
  StoreEntryClasses(screen + kSmallListEntries, kSmallListEntryCount, ScreenClassTable(kSmallListEntryClass));
  ClearRecordTableSet(screen + kSmallListRecordTables);
  InitStats(screen + kSmallListStats, 10);
  // These three records start 64 bytes apart, and 3336 + 64 = 3400 is where the next run of three
  // begins. Moving one offset means moving the rest.
  for (uint32_t offset : {3208u, 3272u, 3336u}) InitStatsRecord(screen + offset);
  InitStats(screen + 3400, 3);
}

void DestroySmallListScreen(uint32_t screen) {
  Store<uint32_t>(screen, ScreenClassTable(kSmallListClass));
  ReleaseRecordTables(screen + kSmallListRecordTables);
  ResetEntryClasses(screen + kSmallListEntries, kSmallListEntryCount);
  RestoreScreenObjectBase(screen);
}

void ConstructSelectionScreen(uint32_t screen) {
  InitScreenObject(screen);
  Store<uint32_t>(screen, ScreenClassTable(kSelectionScreenClass));
  InitUiMovieHandle(screen + kSelectionScreenElement);
  // The movie's listener: its class, no handle and no owner until a load.
  Store<uint32_t>(screen + kSelectionScreenElementClass, SelectionScreenListenerClass());
  Store<uint32_t>(screen + kSelectionScreenElementClass + 4, 0);
  Store<uint32_t>(screen + kSelectionScreenElementClass + 8, 0);
  ClearRecordTableSet(screen + kSelectionScreenRecordTables);
}

void DestroySelectionScreen(uint32_t screen) {
  Store<uint32_t>(screen, ScreenClassTable(kSelectionScreenClass));
  ReleaseRecordTables(screen + kSelectionScreenRecordTables);
  Store<uint32_t>(screen + kSelectionScreenElementClass, ElementBaseClassTable());
  RestoreScreenObjectBase(screen);
}

// Unlike the other tear-downs, this one releases no record tables and stores no screen class
// first. It fits an object whose listener lies at the selection screen's offset.
void DestroySingleElementScreen(uint32_t screen) {
  Store<uint32_t>(screen + kSelectionScreenElementClass, ElementBaseClassTable());
  RestoreScreenObjectBase(screen);
}

// The flags tell the shared helper whether to free the memory as well. Screens embedded in the
// screen set have no allocation of their own, so the set's tear-down calls the Destroy routines
// directly.
uint32_t DeleteLargeListScreen(uint32_t screen, uint32_t flags) {
  return DestroyAndFreeWhenAsked(screen, flags, &DestroyLargeListScreen);
}
uint32_t DeleteSmallListScreen(uint32_t screen, uint32_t flags) {
  return DestroyAndFreeWhenAsked(screen, flags, &DestroySmallListScreen);
}
uint32_t DeleteSelectionScreen(uint32_t screen, uint32_t flags) {
  return DestroyAndFreeWhenAsked(screen, flags, &DestroySelectionScreen);
}
uint32_t DeleteSingleElementScreen(uint32_t screen, uint32_t flags) {
  return DestroyAndFreeWhenAsked(screen, flags, &DestroySingleElementScreen);
}
uint32_t DeleteScreenSetGlobal(uint32_t object, uint32_t flags) {
  return DestroyAndFreeWhenAsked(object, flags, &DestroyScreenSetGlobal);
}

// Both screens live inside the set at fixed offsets, so constructing the set constructs them in
// place.
void ConstructScreenSetGlobal(uint32_t object) {
  Store<uint32_t>(object, ScreenSetClassTable());
  ConstructLargeListScreen(object + kScreenSetMenuScreen);
  Store<uint32_t>(object + kScreenSetSelection, ScreenClassTable(kSelectionRecordClass));
  InitScreenSelectionRecord(object + kScreenSetSelection);
  ConstructSmallListScreen(object + kScreenSetResultScreen);
}

// Takes the screens down in the reverse of their construction order, then leaves the set with the
// activity base's class.
void DestroyScreenSetGlobal(uint32_t object) {
  DestroySmallListScreen(object + kScreenSetResultScreen);
  DestroyLargeListScreen(object + kScreenSetMenuScreen);
  Store<uint32_t>(object, ActivityBaseClassTable());
}

int32_t GetSelectionScreenSelection(uint32_t screen) { return Load<int32_t>(screen + kSelectionScreenSelection); }
int32_t GetSmallListSelection(uint32_t screen) { return Load<int32_t>(screen + kSmallListSelectionWord); }
// This is the same word as FrontEndScreen's textureCount, as the checks at the top assert.
void ClearLargeListSelectionIndex(uint32_t screen) { Store<uint32_t>(screen + kLargeListSelectionIndex, 0); }

// The texts go first because their slot builds the screen, and a rebuild gives back the earlier
// movies; list texts or a page sent before it would reach the old ones.
uint32_t SetMenuTextsAndPage(uint32_t screen_set) {
  const uint32_t screen = screen_set + kScreenSetMenuScreen;
  {
    // The record lives on the guest stack only for this scope, so its address is good for the slot
    // call and no longer.
    GuestStackFrame frame;
    const uint32_t record = frame.Allocate(kMenuTextRecordSize);
    Store<uint32_t>(record, ScreenClassTable(kTextSetRecordClass));
    ClearScreenListStateB(record);
    // Counts filled words, not offsets, so the skipped word uses up no name: were the third word
    // skipped, the first two would take names 0 and 1 and the fourth name 2. Index kMenuTextCount
    // is the list head's name, so a wider offset range needs more text names before it.
    uint32_t name = 0;
    for (uint32_t offset = kMenuTextFirst; offset <= kMenuTextLast; offset += 4) {
      if (offset == kMenuTextSkipped) continue;
      Store<uint32_t>(record + offset, MenuTextMember(name++));
    }
    CallScreenSlot(screen, kScreenTextsSlot, record, 0);
  }
  FillListScreenTextEntries(screen_set);
  SelectMenuPage(screen_set);
  return 0;
}

uint32_t BuildLargeListScreen(uint32_t screen, uint32_t record, uint32_t texture_set) {
  FrontEndScreen& s = FrontEndAt(screen);
  // A build over one that was never left (the menu shown again after the
  // front end's own race) gives its movies, scene-node array and record
  // tables back first: the build itself does not, and would lose them.
  bool built = false;
  // One pool slot with a live player is enough to count as an earlier build.
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) built = built || s.pool[i].player != 0;
  if (built) {
    // The transition slot's handle is not part of the pool loop, so it is released on its own.
    ReleaseUiMovieHandle(screen + kFrontEndTransitionSlot);
    for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) ReleaseUiMovieHandle(PoolSlot(screen, i));
    if (s.sceneNodeIds != 0) console::OperatorDeleteArray(s.sceneNodeIds);
    // Cleared at once, so that a later pass cannot free the same array twice.
    s.sceneNodeIds = 0;
    ReleaseRecordTables(screen + kFrontEndRecordTables);
  }
  BuildFrontEndScreen(screen, record, texture_set);
  uint32_t made = 0;
  std::string menu = "no main menu";
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) {
    const uint32_t slot = PoolSlot(screen, i);
    // A slot without a player has no movie: it gets no sound callback and is not counted.
    if (s.pool[i].player == 0) continue;
    ++made;
    SetMovieSoundCallbacks(slot, kLargeListSoundSlot.address(), 0);
    // Pool slot 1 is taken as the main menu, for the log line alone. The button count is the byte
    // span of the display records over the record size: a span of 12 * kDisplayRecordSize gives
    // 12.
    if (i == 1) {
      const auto host = *GuestRef<MovieHost>(PlayerAt(s.pool[i].player)->host);
      const uint32_t buttons = (host.displayRecords.last - host.displayRecords.first) / kDisplayRecordSize;
      const uint32_t resource = s.pool[i].resource;
      menu = fmt::format("{}: {} buttons", rex::GuestStringView(resource + 8, kMovieNameBytes), buttons);
    }
  }
  if (auto* log = CoreLogger()) log->info("[ui] front-end movies: {} instantiated ({})", made, menu);
  return 0;
}

// The names run on from the menu texts: index kMenuTextCount is the head, "menu_list_head", and
// entry 0 takes the one after it, "menu_list_00". This layout must match WriteMenuTextNames.
void FillListScreenTextEntries(uint32_t screen_set) {
  const uint32_t screen = screen_set + kScreenSetMenuScreen;
  CallScreenSlot(screen, kScreenTextListHeadSlot, MenuTextMember(kMenuTextCount));
  for (uint32_t k = 0; k < kTextListEntries; ++k) {
    CallScreenSlot(screen, kScreenTextListEntrySlot, k, MenuTextMember(kMenuTextCount + 1 + k));
  }
}

void SelectMenuPage(uint32_t screen_set) {
  GuestStackFrame frame;
  const uint32_t record = frame.Allocate(16);
  Store<uint32_t>(record, ScreenClassTable(kPageRecordClass));
  // Cleared by hand so the request handler never reads leftover stack data; only the word at 8,
  // the page, is filled in below.
  for (uint32_t offset : {4u, 8u, 12u}) Store<uint32_t>(record + offset, 0);
  const int32_t selector = Load<int32_t>(screen_set + kScreenSetSelectorOffset);
  // The selector counts from 1 and the table from 0: selector 3 reads kMenuPages[2]. With 0, 11 or
  // a negative value no request is sent and the screen keeps its page.
  if (selector < 1 || selector > 10) return;
  Store<int32_t>(record + 8, kMenuPages[selector - 1]);
  CallScreenSlot(screen_set + kScreenSetMenuScreen, kScreenPageSlot, record, 0);
}

void ScreenSetInitialiser() {
  ConstructScreenSetGlobal(ScreenSetObject());
  // Queued after the construction, so the exit routine finds a constructed set.
  console::atexit(kScreenExitSlots[0].address());
}
void RaceMenuScreenAInitialiser() {
  ConstructSelectionScreen(RaceMenuScreenA());
  console::atexit(kScreenExitSlots[1].address());
}
void RaceMenuScreenBInitialiser() {
  ConstructSelectionScreen(RaceMenuScreenB());
  console::atexit(kScreenExitSlots[2].address());
}

// Index 0 becomes "menu_text_00", index kMenuTextCount the list head, and the next one
// "menu_list_00", because the head's place is subtracted as well.
void WriteMenuTextNames() {
  for (uint32_t i = 0; i < kMenuTextNameCount; ++i) {
    const std::string name = i < kMenuTextCount    ? fmt::format("menu_text_{:02}", i)
                             : i == kMenuTextCount ? std::string("menu_list_head")
                                                   : fmt::format("menu_list_{:02}", i - kMenuTextCount - 1);
    rex::WriteGuestString(MenuTextName(i), name);
  }
}

// The screen classes' slots are the screen base class's (the screens'
// routines belong to the movie player).
void WriteFlowScreenClassTables() {
  // Copies the base table's current contents, so that table must be written before this runs. The
  // copy also has to precede the overrides below, or it would wipe them out.
  for (uint32_t c = 0; c < kScreenClassCount; ++c) {
    for (uint32_t slot = 0; slot < kScreenSlotCount; ++slot) {
      Store<uint32_t>(ScreenClassTable(ScreenClass(c)) + 4 * slot, Load<uint32_t>(ScreenBaseClassTable() + 4 * slot));
    }
    // The records' classes (not screens) take the element base's destructor.
    if (c >= kListEntryClass) {
      Store<uint32_t>(ScreenClassTable(ScreenClass(c)) + 4 * kScreenDeleteSlot, Load<uint32_t>(ElementBaseClassTable()));
    }
  }
  // Each write replaces a single slot, found at 4 bytes per slot index; the neighbouring slots
  // keep the base's routines.
  for (const auto& [c, slot] : kDeleteSlots) WriteClassTable(ScreenClassTable(c) + 4 * kScreenDeleteSlot, {&slot, 1});
  WriteScreenMovieHostClass(ScreenMovieHostClass());
  WriteResultScreenClassSlots(ScreenClassTable(kSmallListClass));
  WriteClassTable(ScreenClassTable(kLargeListClass) + 4 * kScreenPageSlot, {&kLargeListRequestSlot, 1});
  WriteClassTable(ScreenClassTable(kLargeListClass) + 4 * kScreenTextsSlot, {&kLargeListBuildSlot, 1});
  WriteClassTable(ScreenClassTable(kLargeListClass) + 4 * kScreenFinishSlot, {&kLargeListLeaveSlot, 1});
  WriteClassTable(ScreenClassTable(kLargeListClass) + 4 * kScreenPostDrawUpdateSlot, {&kLargeListPostDrawSlot, 1});
  WriteClassTable(ScreenClassTable(kLargeListClass) + 4 * kScreenPreDrawUpdateSlot, {&kLargeListPreDrawSlot, 1});
  WriteClassTable(ScreenClassTable(kLargeListClass) + 4 * kScreenSuspendedUpdateSlot, {&kLargeListSuspendedSlot, 1});
}

uint32_t LargeListMovieSoundAddress() { return kLargeListSoundSlot.address(); }

uint32_t FlowElementListObject() {
  static const uint32_t list = rex::memory::AllocateGuestData(sizeof(FlowElementList));
  return list;
}

namespace {
void FlowElementListExit() {
  ReleaseElementEntries(FlowElementListObject());
  ReleaseElementBuffers(FlowElementListObject());
}
// Entry 1 is the exit routine the initialiser queues, so the order is fixed.
constexpr ClassSlot kElementListSlots[] = {MakeClassSlot<&FlowElementListInitialiser>(),
                                           MakeClassSlot<&FlowElementListExit>()};
}  // namespace

// Sets up the list's id pair, then queues the release of its entries and buffers for exit.
void FlowElementListInitialiser() {
  InitIdPair(FlowElementListObject() + uint32_t(offsetof(FlowElementList, ids)));
  console::atexit(kElementListSlots[1].address());
}

// Makes the routines behind these slot addresses known to the function table. A new slot constant
// needs a line here too, unless its routine is registered elsewhere.
void RegisterFlowScreenRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, kElementListSlots);
  for (const auto& [c, slot] : kDeleteSlots) RegisterClassTable(builder, {&slot, 1});
  RegisterClassTable(builder, {&kSingleElementDeleteSlot, 1});
  RegisterClassTable(builder, {&kLargeListBuildSlot, 1});
  RegisterClassTable(builder, {&kLargeListRequestSlot, 1});
  RegisterClassTable(builder, {&kLargeListPreDrawSlot, 1});
  RegisterClassTable(builder, {&kLargeListSuspendedSlot, 1});
  RegisterClassTable(builder, {&kLargeListPostDrawSlot, 1});
  RegisterClassTable(builder, {&kLargeListSoundSlot, 1});
  RegisterClassTable(builder, kScreenExitSlots);
  RegisterClassTable(builder, kScreenInitialiserSlots);
}

}  // namespace game
