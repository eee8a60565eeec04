/*
 * Builds the front end screen in guest memory and takes it down again. The build links each movie
 * slot to a host record, instantiates the movies of the movie set, loads the record tables and
 * evaluates unlocks on them, then fills the two binding tables and resets the screen's words. A
 * binding table pairs ids with the addresses of words in the screen or the progress block, so an
 * id can reach its word without code of its own. Leaving reads the selection code back from a
 * movie, turns it into the race type of the progress block, and releases the lobby, the node ids,
 * the record tables and the movie handles in that order.
 */
#include "game/front_end_screens/screen_build.h"
#include "game/online_screens/peer_records.h"

#include <fmt/format.h>

#include "console/heap.h"
#include "game/arcade_machine/arcade_machine.h"
#include "game/audio_control/cue_slots.h"
#include "game/audio_control/game_audio.h"
#include "game/audio_control/stream_manager.h"
#include "game/data_tables/data_tables.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/screen_object.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/settings_defaults.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/front_end_screens/map_menu.h"
#include "game/front_end_screens/screen_commands.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/screen_records.h"
#include "game/save_data/progress_block.h"
#include "game/scene/texture_registry.h"
#include "game/scene/ui_movie.h"
#include "game/scene_objects/scene_movie.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_handles.h"
#include "outside_calls.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

constexpr BindingBase S = BindingBase::kScreen;
constexpr BindingBase P = BindingBase::kProgress;
// The names are packed at this stride, so a name and its terminator must fit in 16 bytes;
// "menuCategory" takes 13.
constexpr uint32_t kSharedNameRoom = 16;
// The order is the position that SharedVariableName takes. LeaveFrontEndScreen asks for position 0
// and expects the selection code there.
constexpr const char* kSharedNames[kSharedVariableCount] = {kSelectionCodeVariable, "menuCategory", "menuPlayer", "menuLevel",
                                                            "menuMode"};

// An offset counts from the screen or from the progress block, depending on the base: {3, S,
// 12168} is screen + 12168, {2, P, 200} is kProgressBlock + 200.
uint32_t TargetOf(uint32_t screen, const Binding& b) {
  return (b.base == BindingBase::kScreen ? screen : kProgressBlock) + b.offset;
}

// Writes the whole table, with zeros after the last binding. Bind in the command code stops at the
// first zero target, so at least one spare entry or the table's end must follow the bindings.
void WriteTable(uint32_t screen, uint32_t ids, uint32_t targets, std::span<const Binding> bindings) {
  for (uint32_t i = 0; i < kFrontEndTableEntries; ++i) {
    const bool bound = i < bindings.size();
    Store<int32_t>(ids + 4 * i, bound ? bindings[i].id : 0);
    Store<uint32_t>(targets + 4 * i, bound ? TargetOf(screen, bindings[i]) : 0);
  }
}

// The last offset is included: 12008 to 12016 clears three words.
void ZeroWords(uint32_t screen, uint32_t first, uint32_t last) {
  for (uint32_t offset = first; offset <= last; offset += 4) Store<int32_t>(screen + offset, 0);
}

// Ties the three objects together: the slot names its host as listener, and the host names its
// slot and its screen. HandleScreenCommand gets from a host to the screen through the owner word.
// The listener is set after the handle's reset, so the reset cannot undo it.
void LinkSlot(uint32_t screen, uint32_t slot, uint32_t host) {
  auto h = GuestRef<ScreenMovieHost>(host);
  h->owner = screen;
  ResetUiMovieHandle(slot);
  UiHandleAt(slot)->listener = host;
  h->handle = slot;
}

// A movie set may have a zero word for a slot; that slot stays as LinkSlot left it, which is why
// later steps test the player word first.
void Instantiate(uint32_t slot, uint32_t resource, uint32_t table) {
  if (resource != 0) Outside<&InstantiateMovie>(slot, resource, table, 0u, 0u, 0u, 0u);
}

}  // namespace

// clang-format off
const Binding kCommandBindings[kCommandBindingCount] = {
    {2, P, 200}, {3, S, 12168}, {100, P, 84}, {101, P, 88}, {110, P, 40}, {121, P, 92}, {131, P, 6104},
    {140, S, 11896}, {141, S, 11888}, {142, S, 11892}, {321, S, 12048}, {322, S, 12048}, {323, S, 12056},
    {402, S, 12264}, {410, P, 7496}, {411, P, 7500}, {412, P, 7496}, {413, P, 7500}, {433, S, 12008},
    {434, S, 12008}, {610, P, 7508}, {611, P, 7512}, {612, P, 7516}, {613, P, 7520}, {614, P, 7524},
    {615, P, 7528}, {616, P, 7532}, {617, P, 7536}, {618, P, 7540}, {620, P, 7544}, {640, P, 7548},
    {641, P, 7552}, {642, P, 7556}, {643, P, 7560}, {644, P, 7564}, {645, P, 7568}, {646, P, 7572},
    {647, P, 7576}, {648, P, 7580}, {649, P, 7584}, {651, P, 7588}, {660, S, 12292}, {665, S, 12316},
    {666, S, 13472}, {670, S, 13476}, {672, S, 13480}, {673, S, 13480}, {674, S, 13480}, {675, S, 13480},
    {680, P, 40}, {683, P, 96}, {700, P, 6028}, {701, P, 6024}, {702, P, 84}, {703, P, 6032}, {820, P, 208},
    {822, P, 204}, {823, S, 12008}, {824, S, 12008}, {830, P, 188}, {840, P, 196}, {850, S, 12192},
    {851, S, 12196}, {852, S, 12200}, {853, S, 12204}, {854, S, 12208}, {900, S, 12180}, {901, S, 12184},
    {902, S, 12188}, {914, S, 12140}, {915, S, 12144}, {916, S, 12148}, {1003, P, 200},
};
// These ids are numbered apart from the command ids: 101 is screen word 15680 here but progress
// word 88 in the command table. Several ids may share one word, as 612, 613 and 634 do.
const Binding kValueBindings[kValueBindingCount] = {
    {101, S, 15680}, {102, P, 88}, {103, P, 84}, {111, P, 40}, {127, P, 96}, {130, S, 15676}, {131, P, 92},
    {132, P, 6104}, {140, P, 6112}, {141, S, 15728}, {320, P, 6100}, {323, P, 6104}, {400, S, 12232},
    {401, S, 12228}, {600, S, 12232}, {601, S, 12228}, {610, S, 15696}, {611, S, 15692}, {612, S, 12320},
    {613, S, 12320}, {620, S, 12336}, {630, S, 12288}, {634, S, 12320}, {650, P, 7508}, {651, P, 7512},
    {652, P, 7516}, {653, P, 7520}, {654, P, 7524}, {655, P, 7528}, {656, P, 7532}, {657, P, 7536},
    {658, P, 7540}, {659, P, 7544}, {678, P, 96}, {687, S, 14144}, {700, P, 6028}, {701, P, 6024},
    {702, P, 84}, {703, P, 6032}, {811, S, 15612}, {820, P, 196}, {837, S, 15684}, {902, S, 15696},
    {1002, P, 200},
};
// clang-format on

uint32_t SharedVariableName(uint32_t position) {
  // The block is allocated on the first call and kept from then on, so the addresses stay the same
  // over later screens. It has room for one entry more than there are names.
  static const uint32_t names = [] {
    const uint32_t block = rex::memory::AllocateGuestData(kSharedNameRoom * (kSharedVariableCount + 1));
    for (uint32_t k = 0; k < kSharedVariableCount; ++k) rex::WriteGuestString(block + kSharedNameRoom * k, kSharedNames[k]);
    return block;
  }();
  // A position past the names gives the spare entry behind the last name, so the address still
  // lies inside the block.
  return names + kSharedNameRoom * (position < kSharedVariableCount ? position : kSharedVariableCount);
}

uint32_t SharedOnlineScreenRecord() { return PeerRecordObject(); }

void AssignOnlinePlayerList(uint32_t destination, uint32_t source) {
  // Copies word by word but leaves two words of the destination as they are: the one at offset 0,
  // which the loop starts behind, and the one at 372.
  for (uint32_t offset = 4; offset < kOnlineScreenRecordSize; offset += 4) {
    if (offset == 372) continue;
    Store<uint32_t>(destination + offset, Load<uint32_t>(source + offset));
  }
}

// Several codes share a race type: 1310 and 1331 both give 4. A result of -1 tells the caller to
// keep the race type already stored.
int32_t RaceTypeOfSelection(int32_t code) {
  switch (code) {
    case 1000: return 0;
    case 1100: case 1110: case 1111: case 1120: case 1121: return 2;
    case 1200: return 1;
    case 1310: case 1331: return 4;
    case 1320: case 1332: return 5;
    case 1400: case 1410: case 1420: case 1430: return 3;
    case 1500: return 6;
    default: return -1;
  }
}

void BuildFrontEndScreen(uint32_t screen, uint32_t movie_set, uint32_t texture_set) {
  FrontEndScreen& s = FrontEndAt(screen);
  const uint32_t tables = screen + kFrontEndRecordTables;
  DropPendingMovieRestart();
  for (auto& reference : s.base.movieSlots) reference = 0;
  s.base.suspended = s.base.extrasHeldA = s.base.inputHeldA = s.base.extrasFrozenA = 0;
  // The flag pair too: the online lobby holds the screen's logic (the
  // pair's first byte) while its race runs, and only the lobby's own
  // close-down lets go; the build below resets the lobby, so a screen built
  // again after an online race would otherwise stay held for good (its
  // lobby and its save dialog never run).
  s.base.logicHeld = s.base.inputHeldB = 0;
  s.base.resultReady = 0;
  // All the slots are reset and linked before a movie is instantiated. Linking later would reset a
  // handle that already holds its movie.
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) {
    LinkSlot(screen, PoolSlot(screen, i), screen + offsetof(FrontEndScreen, hosts) + sizeof(ScreenMovieHost) * i);
  }
  LinkSlot(screen, screen + kFrontEndTransitionSlot, screen + offsetof(FrontEndScreen, transitionHost));
  // Without a texture set the movies get a zero table address, and the texture handler further
  // down is not run.
  const uint32_t t = texture_set != 0 ? screen + offsetof(FrontEndScreen, textureTable) : 0;
  Instantiate(PoolSlot(screen, 0), Load<uint32_t>(movie_set + kMovieSetMainWord), t);
  // Pool slot 0 holds the main movie, so set index k goes to pool slot k + 1: index 15 fills slot
  // 16. The transition index is the exception and goes to the transition slot outside the pool.
  for (uint32_t k = 0; k < 42; ++k) {
    const uint32_t slot = k == kMovieSetTransitionIndex ? screen + kFrontEndTransitionSlot : PoolSlot(screen, k + 1);
    Instantiate(slot, Load<uint32_t>(movie_set + kMovieSetSlotWords[k]), t);
  }
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) {
    if (s.pool[i].player != 0) Outside<&SetMovieSoundCallbacks>(PoolSlot(screen, i), OnMovieSoundCommandAddress(), 0u);
  }
  // Turns the byte offset of the main reference into an index of the movieSlots array, whose
  // elements are four bytes each.
  s.base.movieSlots[(kMainMovieReference - offsetof(ScreenObject, movieSlots)) / 4] = PoolSlot(screen, 0);
  if (texture_set != 0) RunScreenHandlerC(screen, texture_set);
  // The tables must be loaded before the unlock evaluation, the movie menu, the stage count and
  // the visible list below, which all work on them.
  LoadRecordTables(tables, kDataRegistry);
  EvaluateUnlocks(tables);
  if (s.pool[16].player != 0) InitMovieMenuScreen(MovieMenuScreenObject(), PoolSlot(screen, 16), tables);
  WriteTable(screen, screen + offsetof(FrontEndScreen, valueIds), screen + offsetof(FrontEndScreen, valueTargets),
             kValueBindings);
  WriteTable(screen, screen + offsetof(FrontEndScreen, commandIds), screen + offsetof(FrontEndScreen, commandTargets),
             kCommandBindings);
  // These two ranges leave out 11892 and 11896, the words that commands 142 and 140 are bound to.
  ZeroWords(screen, 11860, 11888);
  ZeroWords(screen, 11900, 11916);
  for (uint32_t offset : {11924u, 11932u, 11940u, 12060u, 12064u}) Store<int32_t>(screen + offset, 0);
  ZeroWords(screen, 12008, 12016);
  ZeroWords(screen, 12036, 12044);
  s.base.suspended = 0;
  s.lastDetailArgument = -1;
  // With -1 in both keys the next second choice cannot pass for a repeat of the last one, so its
  // item name is looked up.
  s.choiceSecondKey = -1;
  s.choiceFirstKey = -1;
  InitSaveDialogRecord(screen + kFrontEndMenuRecord, screen + kFrontEndTransitionSlot, screen);
  s.exchangeValue = 0;
  s.detailCopy = -1;
  ZeroWords(screen, 12212, 12224);
  for (auto& key : s.searchKeys) key = 1;
  s.exchangeA = -1;
  s.exchangeIdle = -1;
  s.exchangeB = 0;
  s.menuActionFlag = 0;
  s.viewObjectLive = 0;
  // The scene-node ids: one word per record of the stage table, -1 each.
  const int32_t n = s.recordTables.stageCount;
  // The bound keeps 4 * count within 32 bits: 0x40000000 records would wrap to 0 bytes. A negative
  // or oversized count is taken as none.
  const uint32_t count = n > 0 && uint32_t(n) < 0x40000000u ? uint32_t(n) : 0;
  s.sceneNodeIds = console::OperatorNewForInput(4 * count);
  // A failed allocation leaves the address 0; the fill is then skipped, and leaving the screen
  // skips the delete.
  for (uint32_t i = 0; s.sceneNodeIds != 0 && i < count; ++i) Store<uint32_t>(s.sceneNodeIds + 4 * i, 0xFFFFFFFFu);
  OpenStatsViewForScreen(screen);
  s.lobbyState = 0;
  s.onlineManager = 0;
  for (auto& word : s.words14164) word = -1;
  s.playerListChanged = 0;
  s.rerollRequest = 0;
  Progress().rivalMode = 2;
  BuildVisibleList(tables, 0);
  FrontEndAt(screen).menuRecord.recordTables = tables;
  Outside<&Apply2dDrawModeFromGlobal>();
  // The menu sound object's mixes from the game data (the registry's chain
  // of 40 mix records; a chain of another length leaves them silent), ahead
  // of the re-apply of its mix.
  LoadGameCueMixes(MenuCueObject() + uint32_t(offsetof(GameCuePlayer, mixes)));
  Outside<&PlayGameCueFromRecord>(MenuCueObject());
}

void LeaveFrontEndScreen(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  // The sound stream is closed here only if closing has not begun yet; the machine is released in
  // both cases.
  if (s.arcadeRunning != 0) {
    if (s.arcadeClosing == 0) Outside<&CloseArcadeSoundStream>();
    Outside<&ReleaseArcadeMachine>();
    s.arcadeClosing = 0;
    s.arcadeRunning = 0;
    s.arcadeClosingFrames = 0;
  }
  Outside<&QueryCueRecord>(MenuCueObject());
  Outside<&UnloadTextureGroup>(kFrontEndMovieTextureGroup);
  Outside<&StopManagedStream>(StreamManager());
  // The code lives in a movie variable, so it has to be read while that movie's handle is still
  // held; the handles go at the end of this function.
  ReadMovieVariable(PoolSlot(screen, kSelectionCodeSlot), SharedVariableName(0),
                    screen + offsetof(FrontEndScreen, selectionCode));
  // Copied out before CloseOnlineLobby runs, so the shared record gets the list as it stood before
  // the lobby's close-down.
  AssignOnlinePlayerList(SharedOnlineScreenRecord(), screen + kFrontEndOnlineRecord);
  const int32_t code = s.selectionCode;
  if (const int32_t race_type = RaceTypeOfSelection(code); race_type >= 0) {
    Progress().raceType = race_type;
    if (code == kSelectionCodeEventRace) Progress().eventCursor = 0;
  }
  CloseOnlineLobby(screen, 0);
  // The first of two virtual leave routines. The node ids, the video layer and the stats view are
  // given up between the two; the record tables are still loaded for both.
  CallGuest(VirtualRoutine(screen, kScreenLeaveBeginSlot), screen);
  if (s.sceneNodeIds != 0) console::OperatorDeleteArray(s.sceneNodeIds);
  s.sceneNodeIds = 0;
  Outside<&Apply2dDrawModeBFromGlobal>();
  if (s.videoLayer != 0) {
    Outside<&ReleaseMovieLayer>(kMovieLayerTable, uint32_t(s.videoLayer));
    s.videoLayer = 0;
  }
  CloseStatsViewForScreen(screen);
  CallGuest(VirtualRoutine(screen, kScreenLeaveEndSlot), screen);
  ReleaseRecordTables(screen + kFrontEndRecordTables);
  DropPendingMovieRestart();
  Outside<&ReleaseUiMovieHandle>(screen + kFrontEndTransitionSlot);
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) Outside<&ReleaseUiMovieHandle>(PoolSlot(screen, i));
  Outside<&ApplyOptionSettings>(kProgressBlock);
}

namespace {
constexpr ClassSlot kBuildSlots[] = {
    MakeClassSlot<&BuildFrontEndScreen>(), MakeClassSlot<&LeaveFrontEndScreen>(),
    MakeClassSlot<&RunFrontEndScreen>(), MakeClassSlot<&PostTransitionMovieInput>(),
    MakeClassSlot<&RunScreenVideoLayer>(),
};
}  // namespace

void RegisterFrontEndBuildRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kBuildSlots); }

}  // namespace game
