/*
 * Runs the result screen after a race, from building its movies to reporting a result code.
 * Entering the screen derives a result mode and a first state from the race results; each later
 * run steps the screen state, then the flow, the leaderboard panel, the personal stats and the
 * dialog. These parts share no objects but meet in the fields of the guest-memory screen record,
 * such as screenState, flowStep, panel.state and the dialog words. The class slots at the end
 * connect these routines to the screen's class table. Once the finished byte is set, stepping
 * stops until the screen is entered again.
 */
#include "game/online_screens/result_screen.h"

#include "game/online_screens/result_flow.h"

#include <cstddef>

#include "game/controllers/controller_record.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/record_tables.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/screen_object.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/game_flow/flow_activities.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/online_manager/online_manager_object.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/result_panel.h"
#include "game/race_modes/race_globals.h"
#include "game/save_data/progress_block.h"
#include "game/save_data/storage_task.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/support/class_table.h"
#include "game/data_tables/data_tables.h"
#include "game/race/entry_record.h"
#include "game/support/guest.h"
#include "game/support/log.h"
#include "game/support/stand_in.h"
#include "game/system_services/system_services.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_handles.h"
#include "lobby_internal.h"

namespace game {

namespace {

// The movie layer end queries, asked in this order.
constexpr uint32_t kLayerEndQueryA = kMovieSlotFinished;
constexpr uint32_t kLayerEndQueryB = kMovieSlotIdle;
// Unlock layers by event code.
struct UnlockLayer {
  int32_t code;
  uint32_t layer;
};
constexpr UnlockLayer kUnlockLayers[] = {{1084, 2}, {1096, 3}, {1111, 4}, {6038, 5}};
// Result mode by last race kind 0 to 5 (any other: 3).
constexpr int32_t kModeOfRaceKind[] = {1, 3, 7, 5, 10, 9};
// Buttons that skip the unlock layer.
constexpr uint32_t kLayerSkipButtons = record_button::kA | record_button::kStart;

// Globals of the state machine.
int32_t g_state2_frames = 0;
// The wait counters live outside the screen record, so entering the screen does not clear them.
// The states reset them when a wait completes, and ResetResultScreenGlobals does so from outside.
int32_t g_state3_frames = 0;
// The ready word's first value: 0 (every visit of state 3 waits 30 calls).
int32_t g_state3_ready = 0;

StandInOnce g_selection_note;
StandInOnce g_slot_note;
StandInOnce g_count_note;

OnlineResultScreen& S(uint32_t screen) { return ResultScreenAt(screen); }
uint32_t MainHandle(uint32_t screen) { return screen + uint32_t(offsetof(OnlineResultScreen, mainMovie)); }
uint32_t MovieHandle(uint32_t screen, uint32_t i) {
  return screen + uint32_t(offsetof(OnlineResultScreen, movies)) + kUiMovieHandleSize * i;
}
// There is one more link than there are numbered movies: index kResultScreenMovies belongs to the
// main movie.
uint32_t LinkEntry(uint32_t screen, uint32_t i) {
  return screen + uint32_t(offsetof(OnlineResultScreen, links)) + uint32_t(sizeof(ScreenMovieListener)) * i;
}
uint32_t TextureList(uint32_t screen) { return screen + uint32_t(offsetof(OnlineResultScreen, textures)); }
uint32_t RecordSet(uint32_t screen) { return screen + uint32_t(offsetof(OnlineResultScreen, records)); }
uint32_t MenuRecord(uint32_t screen) { return screen + uint32_t(offsetof(OnlineResultScreen, menu)); }

// The neighbouring services by the names the screen's description gives
// them.
void MovieHandleQueryA(uint32_t handle) { InitUiMovieHandle(handle); }
void MovieHandleQueryC(uint32_t handle, uint32_t position) { SetMovieImageTable(handle, position); }
void MovieHandleQueryD(uint32_t handle, uint32_t callback) { SetMovieSoundCallbacks(handle, callback, 0); }
uint32_t FrontEndMovieEventCallback() { return OnMovieSoundCommandAddress(); }
void MovieApplyDirect(uint32_t handle) { CallThroughTable<&DrawUiMovie>(handle); }
// Despite its name this releases the handle; ReleaseOnlineResultScreen calls it for the main movie
// and the numbered ones.
void ResolveMovieResource(uint32_t handle) { ReleaseUiMovieHandle(handle); }
void FillRecordTextB(uint32_t set) { LoadRecordTables(set, kDataRegistry); }
void GetScreenValue(uint32_t menu, uint32_t handle, uint32_t screen) { InitSaveDialogRecord(menu, handle, screen); }
void RunFrontEndMenu(uint32_t menu, int32_t shown, int32_t answer, uint32_t answer_flag, uint32_t message,
                     uint32_t open) {
  RunSaveDataDialog(menu, shown, answer, answer_flag, message, open);
}
// Opens and starts the layer (0 when the layer table has no room).
uint32_t OpenResultLayer(uint32_t layer_number) {
  const uint32_t layer = OpenMovieLayer(kMovieLayerTable, layer_number);
  if (layer != 0) PlayMovieLayer(layer);
  return layer;
}
// The layer table's service pass steps every open layer each frame; the
// screen's own per-frame call has nothing to add.
void QueryMovieStateA(uint32_t) {}
// This only stops the layer. StepResultMovieLayer closes it later, when one of the end queries
// says yes.
void QueryMovieStateB(uint32_t layer) { StopMovieLayer(layer); }
void GetMovieLayerInfo(uint32_t layer) { CloseMovieLayer(kMovieLayerTable, layer); }
bool LayerSays(uint32_t layer, uint32_t slot) {
  // Only the low byte of the guest routine's return value carries the answer, so the upper bits
  // are masked off.
  return (CallGuest<uint32_t>(VirtualRoutine(layer, slot), layer) & 0xFF) != 0;
}
void CopyRecordSelection(uint32_t, int32_t flag1, int32_t flag2) {
  g_selection_note.Log("Online screens", "the record selection copy of a won race is not built yet: flags {} {} keep nothing",
                       flag1, flag2);
}

int32_t ResultModeOfRaceKind(int32_t kind) {
  return kind >= 0 && kind < int32_t(std::size(kModeOfRaceKind)) ? kModeOfRaceKind[kind] : 3;
}

uint32_t LayerOfEventCode(int32_t code) {
  for (const UnlockLayer& u : kUnlockLayers) {
    if (u.code == code) return u.layer;
  }
  // 0 stands for no unlock layer, and EnterOnlineResultScreen then keeps the state it had chosen.
  return 0;
}

// Event code of event record n of table B: group x 1000 + number (32-bit
// wrapping, as the guest's multiply-add).
int32_t EventCode(uint32_t set, int32_t n) {
  // Group 1 with number 84 gives 1084, which kUnlockLayers maps to layer 2; group 6 with number 38
  // gives 6038 and layer 5.
  return int32_t(uint32_t(GetEventField4(set, n)) * 1000u + uint32_t(GetEventField8(set, n)));
}

int32_t EventTableEntry(const ProgressBlock& p, int32_t j) {
  // An index outside the list reads as -1, the same as an empty entry. Callers may therefore ask
  // for the event after the last one without a check of their own.
  return j >= 0 && j < kSelectedEventCount ? int32_t(p.selectedEvents[j]) : -1;
}

bool LocalPlaceInResults(int32_t place) { return place >= 0 && place < kMaxResults; }

void RecordCheck(OnlineResultScreen& r) {
  const RaceModeGlobals& g = Results();
  int32_t best = g.timeWords[0];
  int32_t k = 0;
  for (int32_t i = 1; i < 3; ++i) {
    // A tie goes to the later time: 31000, 30500, 30500 leaves k at 2.
    if (g.timeWords[i] <= best) {
      best = g.timeWords[i];
      k = i;
    }
  }
  const int32_t place = g.localPlace;
  const int32_t local_result = LocalPlaceInResults(place) ? int32_t(g.resultTimes[place]) : -1;
  // Equalling the record counts as a new one: a record total of 92000 and a local result of 92000
  // set both flags. The best single time is compared with its own record only when the total falls
  // short.
  if (g.recordTotal >= local_result) {
    r.newRecordFlag = 1;
    r.splitRecordFlags[k] = 1;
  } else if (g.recordBestLap >= best) {
    r.splitRecordFlags[k] = 1;
  }
}

void AddToAccumulatedValue(uint32_t screen) {
  ProgressBlock& p = Progress();
  const int32_t course_value = GetItemField24(RecordSet(screen), S(screen).courseRecord);
  for (int32_t i = 0; i < 3; ++i) {
    // The sum stops at the first time word of -1, so words 31000, 30000, -1 with a course value of
    // 500 add 1000. The cap is tested before each addition, so a value exactly at the cap still
    // takes one more.
    if (Results().timeWords[i] == -1 || AccumulatedValue(p) > kAccumulatedValueCap) break;
    AccumulatedValue(p) = int32_t(uint32_t(int32_t(AccumulatedValue(p))) + uint32_t(course_value));
  }
}

// A finished state step: the result code (unless kept), the finished byte.
int32_t Finish(OnlineResultScreen& r, int32_t result, bool set_code = true) {
  if (set_code) r.resultCode = result;
  // ResultScreenRunSlot tests this byte before stepping, so the result is reported once;
  // EnterOnlineResultScreen clears it again.
  r.finished = 1;
  return 1;
}

// Clears what an earlier question left behind, so that an old answer is not taken for the new one;
// -1 means nothing has been chosen yet.
void PrepareMenu(OnlineResultScreen& r) {
  r.answerFlag = 0;
  r.questionValue = 1;
  r.messageFlag = 1;
  r.answer = -1;
  r.resultCode = 0;
}

// The state step; 1 when the screen finished.
int32_t StepState(uint32_t screen) {
  OnlineResultScreen& r = S(screen);
  // The dialog runs after the state step, so this is the result it left in an earlier call.
  const bool menu_done = r.menu.finished != 0;
  switch (int32_t(r.screenState)) {
    case 1:
      r.layerActive = 1;
      QueryMovieStateA(r.movieLayer);
      return 0;
    case 2: {
      r.dialogDisplayB = 1;
      // The value before the increment is tested: with a wait of 30 frames, the 30th call sees 29
      // and moves on. The counter then returns to 0 for the next visit.
      const int32_t before = g_state2_frames++;
      if (before == kResultWaitFrames - 1) {
        r.screenState = 5;
        r.flowStep = 4;
        g_state2_frames = 0;
      }
      return 0;
    }
    case 3: {
      r.dialogDisplayB = 1;
      const int32_t before = g_state3_frames++;
      if (before == kResultWaitFrames - 1) {
        g_state3_ready = 1;
        g_state3_frames = 0;
      }
      if (g_state3_ready == 1) {
        r.screenState = 5;
        r.flowStep = 15;
        // Dropping the ready word to -1 makes the next visit count its frames again; left at 1, it
        // would let that visit pass on its first call.
        if (g_state3_frames == 0) g_state3_ready = -1;
      }
      return 0;
    }
    case 4:
      ApplyResultAwards(screen);
      // Mode 9 passes through state 17, which holds the screen until its online activity is no
      // longer busy. Other modes go straight to state 5.
      r.screenState = r.resultMode == 9 ? 17 : 5;
      return 0;
    case 8:
      // EnterOnlineResultScreen sets returnState to the first state, so that is where a closed
      // menu leads unless something has stored another since.
      if (menu_done) r.screenState = r.returnState;
      return 0;
    case 9:
      if (!menu_done) return 0;
      if (IsActiveUserOnLive() != 0) {
        // Panel state 1 starts a leaderboard read from page index 0. The panel is stepped later in
        // the same call, but it holds its request until the dialog opened here is shown. Without a
        // signed-in Live user the screen goes to state 5 with no panel.
        r.panel.state = 1;
        r.panel.mode = 0;
        r.panel.pageIndex = 0;
        r.dialogDisplayA = 1;
        r.dialogDisplayB = 1;
        MovieGotoFrame(MainHandle(screen));
        r.dialogOpen = 1;
        r.answerFlag = 0;
        r.answer = -1;
      }
      r.screenState = 5;
      return 0;
    // States 10, 12 and 13 finish with codes 1, 2 and 3, but only when the flow is at rest.
    // Returning 0 until then lets the flow go on being stepped.
    case 10: return r.flowStep == 0 ? Finish(r, 1) : 0;
    case 12: return r.flowStep == 0 ? Finish(r, 2) : 0;
    case 13: return r.flowStep == 0 ? Finish(r, 3) : 0;
    case 15: {
      if (r.flowStep != 0) return 0;
      // Modes 9 and 10 leave at once with code 0, before either menu item below is asked about.
      if (r.resultMode == 9 || r.resultMode == 10) return Finish(r, 0);
      if (CheckMenuItemAction(MenuRecord(screen), 22, 0) != 0) {
        r.dialogOpen = 1;
        PrepareMenu(r);
        r.screenState = 16;
        return 0;
      }
      if (Progress().settingsWordM == 0) return Finish(r, 0);
      if (CheckMenuItemAction(MenuRecord(screen), 7, 0) != 0) {
        PrepareMenu(r);
      } else {
        r.resultCode = 0;
      }
      r.screenState = 16;
      return 0;
    }
    // State 15 has already stored the result code, so Finish is told to leave it alone.
    case 16: return menu_done ? Finish(r, 0, false) : 0;
    case 17: {
      const int32_t busy = IsOnlineActivityBusy(screen);
      r.sessionActive = busy;
      if (busy == 0) {
        // Screen state 18 has no step of its own; from here the flow, started at step 17, carries
        // the screen on.
        r.flowStep = 17;
        r.screenState = 18;
      }
      return 0;
    }
    default: return 0;  // 5, 6, 7, 11, 14, 18 and any other value
  }
}


// The class slots.
uint32_t ResultScreenEnterSlot(uint32_t screen) {
  EnterOnlineResultScreen(screen);
  return 0;
}
uint32_t ResultScreenReleaseSlot(uint32_t screen) {
  ReleaseOnlineResultScreen(screen);
  return 0;
}
// Runs before the screen's movies are drawn: a finished screen reports its
// result (once) through the screen object's result byte; drawing goes on.
uint32_t ResultScreenRunSlot(uint32_t screen) {
  if (S(screen).finished == 0 && RunOnlineScreenStateMachine(screen) != 0) S(screen).base.resultReady = 1;
  return 0;
}
uint32_t ResultScreenInputSlot(uint32_t screen) {
  ForwardResultScreenInput(screen);
  // layerActive is set by the first run in state 1, so the layer is not polled for its end before
  // that.
  if (S(screen).layerActive != 0) StepResultMovieLayer(screen);
  return 0;
}
constexpr ClassSlot kEnterSlot = MakeClassSlot<&ResultScreenEnterSlot>();
constexpr ClassSlot kReleaseSlot = MakeClassSlot<&ResultScreenReleaseSlot>();
constexpr ClassSlot kRunSlot = MakeClassSlot<&ResultScreenRunSlot>();
constexpr ClassSlot kInputSlot = MakeClassSlot<&ResultScreenInputSlot>();

}  // namespace

int32_t GameStateWordA() { return GameRaceSetup().presentation; }

// A linear search that returns the first stage with the saved key, or -1 when none has it. The
// index becomes both the screen's course record and the panel's board number.
int32_t CurrentCourseRecord(uint32_t screen) {
  const uint32_t set = RecordSet(screen);
  const int32_t key = Progress().stageKey;
  const int32_t count = TableSet(set).stageCount;
  for (int32_t i = 0; i < count; ++i) {
    if (GetStageField52(set, i) == key) return i;
  }
  return -1;
}

void InitOnlineResultScreen(uint32_t screen, uint32_t table, uint32_t with_textures) {
  OnlineResultScreen& r = S(screen);
  for (auto& word : r.base.movieSlots) word = 0;
  // Without textures the handles keep the texture list positions an earlier
  // AcquireScreenMovieTextures gave them (the race's load task acquires the
  // textures before the race's set-up builds the movies).
  uint32_t kept[kResultScreenMovies + 1] = {};
  for (uint32_t i = 0; i <= kResultScreenMovies; ++i) {
    const uint32_t handle = i < kResultScreenMovies ? MovieHandle(screen, i) : MainHandle(screen);
    // The positions are read before the handles are initialised again below, and put back after
    // the movies are built. A kept value of 0 means there is nothing to restore.
    kept[i] = with_textures == 0 ? uint32_t(UiHandleAt(handle)->defaultImageTable) : 0;
  }
  for (uint32_t i = 0; i < kResultScreenMovies; ++i) {
    MovieHandleQueryA(MovieHandle(screen, i));
    UiHandleAt(MovieHandle(screen, i))->listener = LinkEntry(screen, i);
    r.links[i].classTable = ResultScreenLinkClass();
    r.links[i].handle = MovieHandle(screen, i);
    // The movie callbacks find the screen through every entry.
    r.links[i].owner = screen;
  }
  MovieHandleQueryA(MainHandle(screen));
  UiHandleAt(MainHandle(screen))->listener = LinkEntry(screen, kResultScreenMovies);
  r.links[kResultScreenMovies].classTable = ResultScreenLinkClass();
  r.links[kResultScreenMovies].handle = MainHandle(screen);
  r.links[kResultScreenMovies].owner = screen;
  // Movies 1 to 5, the main movie, movies 6 and 7.
  const uint32_t handles[kResultTableMovies] = {MovieHandle(screen, 0), MovieHandle(screen, 1), MovieHandle(screen, 2),
                                                MovieHandle(screen, 3), MovieHandle(screen, 4), MainHandle(screen),
                                                MovieHandle(screen, 5), MovieHandle(screen, 6)};
  // Without textures the movies are built with list 0, which is why the kept positions have to be
  // restored after this loop and not before it.
  const uint32_t list = with_textures != 0 ? TextureList(screen) : 0;
  for (uint32_t k = 0; k < kResultTableMovies; ++k) {
    const uint32_t record = table != 0 ? Load<uint32_t>(table + 4 * (kResultTableFirstWord + k)) : 0;
    const uint32_t offset = record != 0 ? Load<uint32_t>(record + kResultMovieOffsetWord) : 0;
    // The offset is relative to its record: a record at 0x1000 with offset 0x40 gives 0x1040. A
    // null table, a null record or a zero offset passes 0 as the movie address.
    InstantiateMovie(handles[k], offset != 0 ? record + offset : 0, list, 0, 0, 0, 0);
  }
  for (uint32_t i = 0; i <= kResultScreenMovies; ++i) {
    const uint32_t handle = i < kResultScreenMovies ? MovieHandle(screen, i) : MainHandle(screen);
    if (kept[i] != 0) MovieHandleQueryC(handle, kept[i]);
  }
  for (uint32_t i = 0; i < kResultScreenMovies; ++i) {
    // Only numbered movies that got a player receive the sound callback; the main movie is outside
    // this loop.
    if (UiHandleAt(MovieHandle(screen, i))->player != 0) MovieHandleQueryD(MovieHandle(screen, i), FrontEndMovieEventCallback());
  }
  r.base.movieSlots[kScreenEmbeddedMovieSlot] = MovieHandle(screen, 0);
  // This has to follow the building of the movies, since it sets each handle's image table to its
  // own part of the texture list.
  if (with_textures != 0) AcquireScreenMovieTextures(screen, table);
  OpenStatsViewForOnlineScreen(screen);
  InitResultScreenStats(screen);
}

void AcquireScreenMovieTextures(uint32_t screen, uint32_t table) {
  OnlineResultScreen& r = S(screen);
  // The count restarts at 0 even for a null table, so a repeated call fills the list from its
  // beginning.
  r.textureCount = 0;
  if (table == 0) return;
  // Handles 2 to 7 and the main handle with their table words.
  const uint32_t handles[] = {MovieHandle(screen, 1), MovieHandle(screen, 2), MovieHandle(screen, 3),
                              MovieHandle(screen, 4), MovieHandle(screen, 5), MovieHandle(screen, 6),
                              MainHandle(screen)};
  // These pair with the handles by index. The main movie is last in the handle list but fifth in
  // the table words, hence the 5 after 6 and 7. The first movie, at word 0, acquires no textures.
  const uint32_t words[] = {1, 2, 3, 4, 6, 7, 5};
  for (uint32_t k = 0; k < std::size(handles); ++k) {
    const uint32_t record = Load<uint32_t>(table + 4 * (kResultTableFirstWord + words[k]));
    // Each movie's part begins where the previous one ended: after movies with 12 and 8 textures,
    // the next starts at entry 20, which is byte 80 of the list.
    const int32_t count = r.textureCount;
    // The running count never leaves the list's room (see AcquireMovieTextures).
    const uint32_t position = TextureList(screen) + 4 * uint32_t(count);
    r.textureCount = count + AcquireMovieTextures(screen, record, handles[k], position);
  }
}

int32_t AcquireMovieTextures(uint32_t screen, uint32_t record, uint32_t handle, uint32_t position) {
  const uint32_t list = TextureList(screen);
  // The running count still excludes this movie, because the caller adds the return value only
  // afterwards. The texture keys below rely on that.
  const int32_t before = S(screen).textureCount;
  int32_t n = record != 0 ? Load<int32_t>(record + kResultTextureCountWord) : 0;
  // Slots index the list from `position`; a count past the list's room is
  // cut to it (the rest acquires nothing), so keys and counts stay within it.
  const int32_t room = int32_t(kResultScreenTextures) - int32_t((position - list) / 4);
  // With a list of 200 entries and a position at entry 190, the room is 10, so a count of 14 is
  // cut to 10.
  if (n > room) {
    g_count_note.Log("Online screens", "a result movie names {} textures, past the list's room of {}: the rest acquire nothing",
                     n, room);
    n = room;
  }
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t entry = record + kResultTextureEntries + kResultTextureEntryBytes * uint32_t(i);
    const uint32_t slot = Load<uint32_t>(entry + 4);
    // The sum is made in 64 bits so that a very large slot number cannot wrap round and pass the
    // test. A skipped entry still counts in n, so the entries after it keep their keys.
    if (uint64_t(position - list) / 4 + slot >= kResultScreenTextures) {
      g_slot_note.Log("Online screens", "a result movie's texture slot {} lies outside the screen's 200 textures: that entry acquires nothing",
                      slot);
      continue;
    }
    // The key follows the entry's order and not its slot: with 20 textures already counted, entry
    // 3 gets the base plus 23.
    const uint32_t key = kResultTextureKeyBase + uint32_t(before) + uint32_t(i);
    const uint32_t texture = CallThroughTable<&AcquireNamedTexture>(record + Load<uint32_t>(entry), kResultTextureGroup, key);
    Store<uint32_t>(position + 4 * slot, texture);
  }
  MovieHandleQueryC(handle, position);
  // A negative count from the record returns 0, so the caller's running count never goes down.
  return n > 0 ? n : 0;
}

void ForwardResultScreenInput(uint32_t screen) {
  // The main movie carries the dialog, so it gets input and is drawn here only while a dialog is
  // open. The draw comes last, after the pad input has been posted.
  if (S(screen).dialogOpen == 0) return;
  const uint32_t handle = MainHandle(screen);
  CallThroughTable<&PostGamepadToMovie>(handle);
  MovieSetFloatB(handle);
  MovieApplyDirect(handle);
}

void StepResultMovieLayer(uint32_t screen) {
  OnlineResultScreen& r = S(screen);
  const uint32_t layer = r.movieLayer;
  // A layer that could not be opened has ended.
  const bool ended = layer == 0 || LayerSays(layer, kLayerEndQueryA) || LayerSays(layer, kLayerEndQueryB);
  if (ended) {
    // The close needs the layer's address, so it comes before the field is cleared. State 4 then
    // applies the awards in the next run.
    if (layer != 0) GetMovieLayerInfo(layer);
    r.movieLayer = 0;
    r.layerActive = 0;
    r.screenState = 4;
    return;
  }
  const SystemServices& s = *GuestRef<SystemServices>(kSystemServices);
  const uint32_t pressed = GuestRef<ControllerRecord>(ControllerRecordAddress(0))->channel.pressed;
  // A skip button on controller 0, or a pending invite with no system UI showing, stops the layer.
  // The state changes only in a later call, once the end queries report it.
  if ((pressed & kLayerSkipButtons) != 0 || (s.invitePending == 1 && s.systemUiShowing == 0)) QueryMovieStateB(layer);
}

int32_t LastResultMode() { return ResultScreenAt(ScreenSetObject() + kScreenSetResultScreen).resultMode; }

void EnterOnlineResultScreen(uint32_t screen) {
  OnlineResultScreen& r = S(screen);
  ProgressBlock& p = Progress();
  RaceModeGlobals& g = Results();
  const uint32_t set = RecordSet(screen);
  // 1. The record tables, the menu record, the views, the storage task.
  FillRecordTextB(set);
  GetScreenValue(MenuRecord(screen), MainHandle(screen), screen);
  OpenStatsViewForOnlineScreen(screen);
  InitResultScreenStats(screen);
  StartStorageTask(StorageTaskObject(), 0);
  // 2, 3. The result mode.
  const int32_t place = g.localPlace;
  const int32_t local_result = LocalPlaceInResults(place) ? int32_t(g.resultTimes[place]) : -1;
  int32_t mode = ResultModeOfRaceKind(p.raceType);
  if (mode == 5) {
    if (g.resultTimes[0] == -1 && g.resultTimes[1] == -1) mode = 6;
  } else if (mode < 9 && local_result == -1) {
    mode += 1;
  }
  const int32_t j = p.eventCursor;
  if (mode == 1) {
    // Mode 1 splits three ways: any place but the first gives -1, a first place with another event
    // after the cursor gives 0, and a first place in the last event keeps 1.
    if (place != 0) {
      mode = -1;
    } else if (EventTableEntry(p, int32_t(uint32_t(j) + 1u)) != -1) {
      mode = 0;
    }
  }
  r.resultMode = mode;
  // 4. The first state.
  int32_t state = 4;
  if (mode == 7) {
    // Mode 7 goes through the timed wait of state 2 only for a user on Live; otherwise it starts
    // at the awards in state 4. Mode 10 begins with the wait of state 3, and mode 9 keeps state 4.
    state = IsActiveUserOnLive() != 0 ? 2 : 4;
  } else if (mode == 10) {
    r.statsWriteResult = 0;
    r.sessionActive = 1;
    state = 3;
  } else if (mode == 9) {
    r.statsWriteResult = 1;
    r.sessionActive = 1;
  }
  // 5. The unlock layer of the event.
  if (mode == 0 || mode == 1) {
    if (const uint32_t layer_number = LayerOfEventCode(EventCode(set, EventTableEntry(p, j))); layer_number != 0) {
      r.movieLayer = OpenResultLayer(layer_number);
      // State 1 is chosen even when no layer could be opened: StepResultMovieLayer treats layer 0
      // as ended and moves on to state 4.
      state = 1;
    }
  }
  // 6. The state, the local entry's values, the course.
  r.screenState = state;
  r.returnState = state;
  // Entries are 140 bytes apart, so place 2 lies 280 bytes into the table. A place outside the
  // results gives address 0, and both entry values then become 0 without a read.
  const uint32_t entry = LocalPlaceInResults(place) ? kRaceModeGlobalsAddress + uint32_t(offsetof(RaceModeGlobals, entries)) + 140u * uint32_t(place) : 0;
  // Entry value A is the leaderboard category the race's times are kept
  // under: the entry's class key, the base of the view a timed run writes
  // (its word +0 is the car's package name address, no category).
  r.entryValueA = entry != 0 ? Load<int32_t>(entry + kEntryClassKey) : 0;
  r.entryValueB = entry != 0 ? Load<int32_t>(entry + kEntryCarKey) : 0;
  r.courseRecord = CurrentCourseRecord(screen);
  r.panel.base = r.entryValueA;
  r.panel.board = r.courseRecord;
  r.resultCode = -1;
  r.newRecordFlag = 0;
  for (auto& flag : r.splitRecordFlags) flag = 0;
  // 7. The record check.
  if ((mode == -1 || mode == 0 || mode == 1 || mode == 3 || mode == 7) && GameStateWordA() == 0 && GameStateWordB() == 0 &&
      GameStateWordC() != 2) {
    RecordCheck(r);
  }
  // 8. Signed in.
  r.signedIn = GetPlayerSigninState(kSystemServices, SlotController(0)) != 0 ? 1 : 0;
  // 9. The dialog fields.
  r.flowStep = 0;
  r.dialogMessageId = 0;
  r.dialogOpen = 0;
  r.dialogShown = 0;
  r.messageFlag = 0;
  r.questionValue = 0;
  r.answer = -1;
  r.answerFlag = 0;
  r.dialogDisplayA = 0;
  r.dialogDisplayB = 0;
  r.menuArgument = 0;
  r.menuResult = 0;
  r.finished = 0;
  // The look names sit in a table with a fixed room per name, so the look number times that room
  // gives the name's address. This puts the dialog in its closed look before the first frame.
  MovieApplyChildPathA(MovieHandle(screen, 0), kResultDialogChildName, kResultDialogLookNames + kLookClose * kResultNameRoom);
  // 10. A player whose word R is 2 ends here (modes 9 and 10).
  if (mode == 9 || mode == 10) {
    const uint32_t manager = r.onlineManager;
    if (manager != 0 && PlayerWordR(OnlineManagerAt(manager).base.localPlayer) == kPlayerRoleWithoutCar) return;
  }
  // 11. The accumulated value.
  if (mode != 5 && mode != 6) AddToAccumulatedValue(screen);
  // 12. The selection copy of a won race.
  if (mode == 3 && place == 0) CopyRecordSelection(kProgressBlock, g.localCarBits[0] == 0, g.localCarBits[1] == 0);
}

void ReleaseOnlineResultScreen(uint32_t screen) {
  OnlineResultScreen& r = S(screen);
  // The list is emptied before the texture group is unloaded, so no entry is left pointing at a
  // texture that is gone.
  for (auto& t : r.textures) t = 0;
  UnloadTextureGroup(kResultTextureGroup);
  ReleaseRecordTables(RecordSet(screen));
  CloseStatsViewForOnlineScreen(screen);
  DestroyResultScreenStatsView(screen);
  GetStorageTaskResult(StorageTaskObject());
  ResolveMovieResource(MainHandle(screen));
  for (uint32_t i = 0; i < kResultScreenMovies; ++i) ResolveMovieResource(MovieHandle(screen, i));
}

int32_t RunOnlineScreenStateMachine(uint32_t screen) {
  ApplyPadTextSteps();
  const int32_t state = S(screen).screenState;
  // A finishing step returns at once, so the flow, the panel, the stats and the dialog do not run
  // in that call. Values outside 1 to 17 skip the state step but still run the rest.
  if (state >= 1 && state <= 17 && StepState(screen) != 0) return 1;
  StepResultScreenFlow(screen);
  UpdateOnlineLeaderboardPanel(screen);
  StepPersonalStats(screen);
  OnlineResultScreen& r = S(screen);
  const uint32_t at = screen;
  // The shown word and the answer go in as values, while the other three are passed as guest
  // addresses of fields in the screen record.
  RunFrontEndMenu(MenuRecord(screen), r.dialogShown, r.answer, at + uint32_t(offsetof(OnlineResultScreen, answerFlag)),
                  at + uint32_t(offsetof(OnlineResultScreen, dialogMessageId)),
                  at + uint32_t(offsetof(OnlineResultScreen, dialogOpen)));
  return 0;
}

void ResetResultScreenGlobals() {
  g_state2_frames = 0;
  g_state3_frames = 0;
  g_state3_ready = 0;
}

void WriteResultScreenClassSlots(uint32_t class_table) {
  // Each write replaces a single 4-byte slot at its own index and leaves the other entries of the
  // class table as they were.
  WriteClassTable(class_table + 4 * kScreenTextsSlot, {&kEnterSlot, 1});
  WriteClassTable(class_table + 4 * kScreenFinishSlot, {&kReleaseSlot, 1});
  WriteClassTable(class_table + 4 * kScreenPreDrawUpdateSlot, {&kRunSlot, 1});
  WriteClassTable(class_table + 4 * kScreenPostDrawUpdateSlot, {&kInputSlot, 1});
}

void RegisterResultScreenRoutines(rex::FunctionTableBuilder& builder) {
  // These are the same four slots that WriteResultScreenClassSlots puts in the table, so a slot
  // added there has to be registered here too.
  for (const ClassSlot* slot : {&kEnterSlot, &kReleaseSlot, &kRunSlot, &kInputSlot}) RegisterClassTable(builder, {slot, 1});
}

}  // namespace game
