/*
 * Serves a front-end screen in two directions: numbered questions, which read the screen's state
 * and often use it up, and requests, which change it. A request's kind word picks one of three
 * paths: loading the textures of a set of movies, swapping the named texture set, or entering the
 * screen with a sub-kind. Entry restarts the main movie, resets the screen's words and then
 * applies what the sub-kind adds. The release routines give textures back by group, so a texture
 * must be acquired in the group that its release unloads.
 */
#include "game/front_end_screens/screen_handlers.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "game/arcade_machine/arcade_machine.h"
#include "game/draw2d/layer_2d.h"
#include "game/front_end/unlock_evaluation.h"
#include "game/front_end_screens/front_end_screen.h"
#include "game/game_flow/game_state.h"
#include "game/online_manager/online_manager.h"
#include "game/online_screens/online_player_list.h"
#include "game/online_screens/leaderboard_queries.h"
#include "game/online_screens/screen_records.h"
#include "game/render_queue/packet_writers.h"
#include "game/render_queue/render_thread.h"
#include "game/save_data/progress_block.h"
#include "game/scene/texture_registry.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"
#include "game/ui_movie_player/movie_control.h"
#include "outside_calls.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The texture groups and keys of the screen's textures.
constexpr uint32_t kMovieTextureKeyBase = 0x04000000;
constexpr uint32_t kViewTextureGroup = 10;
constexpr uint32_t kTextureSetGroup = 1;
constexpr uint32_t kSceneTextureGroup = 2;
constexpr uint32_t kFurtherTextureKeys[2] = {0x0A000400, 0x0A000401};
constexpr uint32_t kTextureSetFlag = 1;
// The screen-entry sub-kinds with further effects.
constexpr int32_t kEntryMovieMenu = 4;
constexpr int32_t kEntryOnlineA = 5;
constexpr int32_t kEntryOnlineB = 6;
constexpr int32_t kEntryOnlineC = 7;
constexpr int32_t kEntryOnlinePlayers = 8;
// Doubles as the upper bound of the sub-kinds that EnterScreen accepts.
constexpr int32_t kEntryLast = 9;
constexpr int32_t kOnlineStepLobby = 44;
constexpr int32_t kOnlineStepSession = 22;
constexpr uint32_t kOnlineManagerEntrySlot = 2;

constexpr uint32_t kTextRoom = 16;
constexpr uint32_t kEntryTexts = 11;  // the child, then ten labels

OnceFlag g_texture_list_note;

// Holds 11 rooms of 16 bytes, 176 in all, allocated on the first call and kept. The rooms have
// their texts only after EntryChildName has run.
uint32_t EntryTexts() {
  static const uint32_t texts = rex::memory::AllocateGuestData(kTextRoom * kEntryTexts);
  return texts;
}

uint32_t Movie(uint32_t screen, uint32_t slot) { return Load<uint32_t>(PoolSlot(screen, slot)); }

// The pool slots that hold a movie take player index 0.
void ResetPlayerIndices(uint32_t screen) {
  // A slot whose first word is 0 holds no movie and is left untouched.
  for (uint32_t i = 0; i < kFrontEndPoolSlots; ++i) {
    if (Movie(screen, i) != 0) FrontEndAt(screen).pool[i].padSource = 0;
  }
}

void ClearBaseBytes(FrontEndScreen& s) {
  s.base.suspended = 0;
  s.base.extrasHeldA = 0;
  s.base.inputHeldA = 0;
  s.base.extrasFrozenA = 0;
  s.base.resultReady = 0;
}

// Fetches the manager afresh from the game state on each online entry. The result can be 0, so
// callers test it before calling into the manager.
uint32_t BindOnlineManager(FrontEndScreen& s) {
  s.onlineManager = GuestRef<GameStateObject>(kGameStateObjectAddress)->onlineManager;
  return s.onlineManager;
}

// The request object is embedded in the screen, so its address is the screen's plus the member
// offset, and the routine is found through the object itself.
void RunMemberRequestClass(uint32_t screen) {
  const uint32_t request = screen + offsetof(FrontEndScreen, textureSet);
  CallGuest(VirtualRoutine(request, 0), request, 0u);
}

// Expects the sub-kind at byte 8 of the request and the argument at byte 12. The clearing and the
// restart of the main movie happen for every request, and only then is the sub-kind checked: one
// outside 0 to 9 leaves a reset screen with no entry label chosen.
void EnterScreen(uint32_t screen, uint32_t request) {
  FrontEndScreen& s = FrontEndAt(screen);
  s.entryArgument = Load<int32_t>(request + 12);
  ResetPlayerIndices(screen);
  // All references go to 0 first, and the main movie's own is filled in below, so this loop has to
  // stay ahead of that store.
  for (auto& reference : s.base.movieSlots) reference = 0;
  ClearBaseBytes(s);
  s.exchangeA = -1;
  s.exchangeValue = 0;
  s.exchangeIdle = -1;
  s.exchangeB = 0;
  s.menuActionFlag = 0;
  s.lobbyState = 0;
  const uint32_t main = PoolSlot(screen, 0);
  Outside<&RestartMovie>(main);
  // kMainMovieReference is a byte offset within the screen object. Taking off the array's offset
  // and dividing by 4 turns it into an index of movieSlots.
  s.base.movieSlots[(kMainMovieReference - offsetof(ScreenObject, movieSlots)) / 4] = main;
  // Must come before the switch, so that the values a sub-kind sets are written last and are not
  // wiped by the reset.
  ResetScreenEntryState(screen);
  const int32_t sub_kind = Load<int32_t>(request + 8);
  if (sub_kind < 0 || sub_kind > kEntryLast) return;
  // Sub-kind 4, for example, moves the child to the label "entry_4".
  Outside<&GotoNamedObjectLabel>(main, EntryChildName(), EntryLabel(uint32_t(sub_kind)), 0u);
  Outside<&PlayNamedObject>(main, EntryChildName(), 0u);
  Outside<&AdvanceMovie>(main);
  switch (sub_kind) {
    // Question 9 of RunScreenHandlerA hands this value back.
    case 0: s.answer9 = 1; break;
    case kEntryMovieMenu: s.movieMenuRuns = 1; break;
    case kEntryOnlineA:
    case kEntryOnlineC:
      // These two sub-kinds alone call the manager's entry routine, and only when there is a
      // manager.
      if (const uint32_t manager = BindOnlineManager(s); manager != 0) {
        CallGuest(VirtualRoutine(manager, kOnlineManagerEntrySlot), manager);
      }
      AllocateScreenArray(screen);
      s.lobbyState = kOnlineStepLobby;
      break;
    case kEntryOnlineB:
      s.gameType = 0;
      BindOnlineManager(s);
      AllocateScreenArray(screen);
      s.lobbyState = kOnlineStepSession;
      break;
    case kEntryOnlinePlayers: {
      s.gameType = 1;
      const uint32_t manager = BindOnlineManager(s);
      AllocateScreenArray(screen);
      SetNetStateFromScreen(screen);
      if (manager != 0) {
        // Both the shared object and its word at byte 112 must be nonzero before a reroll is
        // requested.
        const uint32_t shared = OnlineManagerGet24(manager);
        if (shared != 0 && Load<uint32_t>(shared + 112) != 0) s.rerollRequest = 1;
      }
      BuildOnlinePlayerList(screen + kFrontEndOnlineRecord, manager, screen + kFrontEndRecordTables, 1);
      s.lobbyState = kOnlineStepSession;
      break;
    }
    case kEntryLast: s.perPlayerMode = 1; break;
    default: break;
  }
}

// Three cases follow from the names. All five zero: the current set is released and marked
// inactive. First name given: the current set is released and a new one begins. First name zero
// but a later one given: nothing is released, and the later names are put into the set already
// there.
void SetTextureSet(uint32_t screen, uint32_t request) {
  FrontEndScreen& s = FrontEndAt(screen);
  const auto& r = *GuestRef<TextureSetRequest>(request);
  s.word11928 = 0;
  s.answer3Taken = 0;
  if (r.names[0] == 0) {
    bool any = false;
    for (uint32_t n = 1; n < 5; ++n) any = any || r.names[n] != 0;
    if (!any) {
      s.textureSetActive = 0;
      ReleaseScreenViewObject(screen, 1);
      RunMemberRequestClass(screen);
      return;
    }
  } else {
    // The release unloads the view texture group, into which the further textures are loaded
    // below, so it has to run before they are acquired.
    ReleaseScreenViewObject(screen, 1);
    s.textureSetActive = 1;
    // Runs before the new names and words are stored, so the routine sees the member as the
    // previous request left it.
    RunMemberRequestClass(screen);
    s.textureSet.furtherNames[0] = uint32_t(r.furtherNames[0]);
    s.textureSet.furtherNames[1] = uint32_t(r.furtherNames[1]);
    s.textureSet.words[0] = int32_t(r.words[0]);
    s.textureSet.names[0] = uint32_t(r.names[0]);
    Outside<&AcquireNamedTextureEx>(uint32_t(r.names[0]), kTextureSetFlag);
    for (uint32_t k = 0; k < 2; ++k) {
      if (const uint32_t name = s.textureSet.furtherNames[k]; name != 0) {
        s.furtherTextures[k] = Outside<&AcquireNamedTexture>(name, kViewTextureGroup, kFurtherTextureKeys[k]);
      }
    }
  }
  // Reached both by a new set and by an addition. A zero name skips its entry, so the word and
  // name stored there stay as they are.
  for (uint32_t n = 1; n < 5; ++n) {
    const uint32_t name = r.names[n];
    if (name == 0) continue;
    s.textureSet.words[n] = int32_t(r.words[n]);
    s.textureSet.names[n] = name;
    Outside<&AcquireNamedTextureEx>(name, kTextureSetFlag);
  }
}

}  // namespace

// Writes the texts once, on the first call, and returns the child's name, which sits in room 0.
// Rooms 1 to 10 get "entry_0" to "entry_9". The longest text has 11 characters, so it fits a room
// of 16 with its end mark.
uint32_t EntryChildName() {
  static const uint32_t name = [] {
    const uint32_t texts = EntryTexts();
    rex::WriteGuestString(texts, "ScreenEntry");
    for (uint32_t k = 0; k + 1 < kEntryTexts; ++k) rex::WriteGuestString(texts + kTextRoom * (k + 1), fmt::format("entry_{}", k));
    return texts;
  }();
  return name;
}
// Sub-kind 4 gives room 5, 80 bytes into the block. A number of 10 or more falls back to
// "entry_0", so the address stays inside the block.
uint32_t EntryLabel(uint32_t sub_kind) {
  // Called for its effect: it makes sure the texts are written before an address into them is
  // handed out.
  EntryChildName();
  return EntryTexts() + kTextRoom * (1 + (sub_kind < kEntryTexts - 1 ? sub_kind : 0));
}
void WriteScreenHandlerImageData() { EntryChildName(); }

// One word shared by all screens. Question 4 keeps its place in the item list here between calls.
uint32_t ScreenListCursor() {
  static const uint32_t cursor = rex::memory::AllocateGuestData(4);
  return cursor;
}

// Many questions consume what they return, so asking twice can give two different answers. An
// unknown number answers 0.
int32_t RunScreenHandlerA(uint32_t screen, uint32_t n) {
  FrontEndScreen& s = FrontEndAt(screen);
  const uint32_t tables = screen + kFrontEndRecordTables;
  switch (n) {
    case 1: {
      const int32_t v = s.answer1;
      if (v != 0) s.answer1 = 0;
      return v;
    }
    case 2: return s.pendingChoice;
    // An answer of 0 drops the view object and its textures and lets a later answer be taken
    // again. Any other value except -1 is given out once: 5 is returned as 5, then the next call
    // gets -1. While answer3Taken is set, further nonzero answers are held back until a 0 or a new
    // texture set request clears it.
    case 3: {
      const int32_t v = s.answer3;
      if (v == 0) {
        s.answer3 = -1;
        ReleaseScreenViewObject(screen, 1);
        s.answer3Taken = 0;
        return 0;
      }
      if (v == -1 || s.answer3Taken != 0) return -1;
      s.answer3 = -1;
      s.answer3Taken = 1;
      return v;
    }
    // Gives one item name per call, first to last, while the menu is suspended. With three items,
    // calls one to three return the names, the third also emptying the list and resetting the
    // cursor. The fourth finds no items, ends the suspension, evaluates the unlocks and returns 0.
    case 4: {
      auto menu = GuestRef<MovieMenuScreen>(MovieMenuScreenObject());
      if (menu->suspended == 0) return 0;
      RecordTableSet& t = s.recordTables;
      if (t.itemListCount == 0) {
        menu->suspended = 0;
        EvaluateUnlocks(tables);
        return 0;
      }
      const uint32_t cursor = Load<uint32_t>(ScreenListCursor());
      const int32_t id = Load<int32_t>(uint32_t(t.itemList) + 4 * cursor);
      const int32_t result = int32_t(GetItemName(tables, id));
      Store<uint32_t>(ScreenListCursor(), cursor + 1);
      if (int32_t(cursor + 1) == t.itemListCount) {
        Store<uint32_t>(ScreenListCursor(), 0);
        t.itemListCount = 0;
      }
      return result;
    }
    // Takes names from the end of the list, unlike question 4: with a count of 3 it reads entry 2
    // and leaves a count of 2.
    case 5: {
      RecordTableSet& t = s.recordTables;
      const int32_t c = t.unlockListCount;
      if (c <= 0) return 0;
      const int32_t id = Load<int32_t>(uint32_t(t.unlockList) + 4 * uint32_t(c - 1));
      t.unlockListCount = c - 1;
      return int32_t(GetItemName(tables, id));
    }
    // A value of -1 means that no detail is waiting, and reading one puts -1 back.
    case 6: {
      const int32_t d = s.detailCopy;
      if (d == -1) return 0;
      s.detailCopy = -1;
      return int32_t(GetItemName(tables, d));
    }
    case 7: return s.answer7;
    case 8: return s.ownRow.rank;
    case 9: return s.answer9;
    case 10: return s.answer10;
    default: return 0;
  }
}

// The kind is the word at byte 4 of the request. Unknown kinds are ignored, and the result is 0 in
// every case.
uint32_t RunScreenHandlerB(uint32_t screen, uint32_t request, uint32_t) {
  switch (Load<int32_t>(request + 4)) {
    case kMovieSetRequest: RunScreenHandlerC(screen, request); break;
    case kTextureSetRequest: SetTextureSet(screen, request); break;
    case kScreenEntryRequest: EnterScreen(screen, request); break;
    default: break;
  }
  return 0;
}

void RunScreenHandlerC(uint32_t screen, uint32_t movie_set) {
  FrontEndScreen& s = FrontEndAt(screen);
  // Pool slot 0 is the main movie, so the set's movies start at slot 1. The transition movie goes
  // to its own slot outside the pool.
  for (uint32_t k = 0; k < 42; ++k) {
    const uint32_t slot = k == kMovieSetTransitionIndex ? screen + kFrontEndTransitionSlot : PoolSlot(screen, k + 1);
    // Each movie's part of the texture table starts at the first word not yet in use. If the first
    // movie brings 3 textures, the next part begins 12 bytes into the table.
    const uint32_t sub_table = screen + offsetof(FrontEndScreen, textureTable) + 4 * uint32_t(s.textureCount);
    s.textureCount = s.textureCount + LoadMovieTextures(screen, Load<uint32_t>(movie_set + kMovieSetSlotWords[k]), slot, sub_table);
  }
}

// The resource has its entry count at byte 4 and entries of 12 bytes from byte 8, so entry 2 lies
// at byte 32. An entry starts with the name's offset from the resource, then the index in the
// movie's part of the table. The returned count is what the caller adds to the words in use; a
// resource of 0 returns 0 and leaves the slot alone.
uint32_t LoadMovieTextures(uint32_t screen, uint32_t resource, uint32_t slot, uint32_t sub_table) {
  if (resource == 0) return 0;
  // The list is game data: its count and indices stay within the texture
  // table's room past the words in use (an entry outside it is skipped).
  const uint32_t in_use = FrontEndAt(screen).textureCount;
  const uint32_t table_end = screen + offsetof(FrontEndScreen, textureTable) + 4 * kFrontEndTextureWords;
  // Counted in words. A part that starts at or past the table's end has no room, and the test
  // keeps the unsigned subtraction from wrapping.
  const uint32_t room = sub_table < table_end ? (table_end - sub_table) / 4 : 0;
  const uint32_t listed = Load<uint32_t>(resource + 4);
  const uint32_t n = listed < room ? listed : room;
  if (n != listed && g_texture_list_note.First()) {
    if (auto* log = CoreLogger()) log->warn("[ui] a front-end movie's texture list ({} entries) is cut to the texture table's room ({})", listed, room);
  }
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t entry = resource + 8 + 12 * i;
    const uint32_t name = resource + Load<uint32_t>(entry);
    const uint32_t index = Load<uint32_t>(entry + 4);
    if (index >= room) continue;
    // The key adds the words in use and the entry's position, which keeps keys of different movies
    // apart: with 3 words in use, entry 1 gets 0x04000004.
    Store<uint32_t>(sub_table + 4 * index,
                    Outside<&AcquireNamedTexture>(name, kFrontEndMovieTextureGroup, kMovieTextureKeyBase + in_use + i));
  }
  SetMovieImageTable(slot, sub_table);
  return n;
}

// Works by byte offset on words of the screen, so a change to the layout of FrontEndScreen must be
// carried over to these lists.
void ResetScreenEntryState(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  for (uint32_t offset = 11860; offset < 11884; offset += 4) Store<int32_t>(screen + offset, 0);
  for (uint32_t offset : {11884u, 11888u, 11900u, 11904u, 11908u, 11912u, 11916u, 11924u, 11932u, 11940u, 12008u,
                          12012u, 12036u, 12056u, 12060u, 12272u, 12168u, 12172u, 12280u, 14144u, 12128u}) {
    Store<int32_t>(screen + offset, 0);
  }
  for (uint32_t offset : {11920u, 12020u, 12024u, 12152u, 12160u, 12176u}) Store<int32_t>(screen + offset, -1);
  for (auto& key : s.searchKeys) key = 1;
  for (auto& word : s.words14164) word = -1;
  s.menuActionFlag = 0;
  // The closing mark stops the arcade inset from updating or drawing the machine on later frames.
  if (s.arcadeRunning == 1) {
    Outside<&CloseArcadeSoundStream>();
    s.arcadeClosing = 1;
  }
  OpenStatsViewForScreen(screen);
  ResetPlayerIndices(screen);
  Progress().rivalMode = 2;
  ClearBaseBytes(s);
}

// The texture groups are unloaded only on request, whether or not a view object is live. The live
// flag makes sure that the view command is queued once per object.
void ReleaseScreenViewObject(uint32_t screen, uint32_t unload) {
  FrontEndScreen& s = FrontEndAt(screen);
  if (unload != 0) {
    Outside<&UnloadTextureGroup>(kViewTextureGroup);
    Outside<&UnloadTextureGroup>(kTextureSetGroup);
  }
  if (s.viewObjectLive != 0) {
    Outside<&QueueViewCommand53>(FrontEndRenderer());
    s.viewObjectLive = 0;
  }
}

// Submits two frames before it queues the removal of the scene nodes, and unloads their texture
// group last.
void ReleaseScreenRenderObjects(uint32_t screen) {
  FrontEndScreen& s = FrontEndAt(screen);
  const uint32_t renderer = FrontEndRenderer();
  Outside<&SubmitRenderFrame>(renderer, 0u);
  Outside<&SubmitRenderFrame>(renderer, 0u);
  const int32_t n = s.recordTables.stageCount;
  const uint32_t ids = s.sceneNodeIds;
  for (int32_t i = 0; ids != 0 && i < n; ++i) {
    const uint32_t id = Load<uint32_t>(ids + 4 * uint32_t(i));
    if (id == 0xFFFFFFFFu) continue;
    Outside<&QueueCommand49>(renderer, id);
    // Marks the entry as empty, so a second release skips it instead of queueing the same node
    // again.
    Store<uint32_t>(ids + 4 * uint32_t(i), 0xFFFFFFFFu);
  }
  Outside<&UnloadTextureGroup>(kSceneTextureGroup);
}

void ReleaseScreenTextures(uint32_t screen) {
  // The words are cleared before the group is unloaded, so that the table no longer refers to the
  // textures when they go.
  for (auto& word : FrontEndAt(screen).textureTable) word = 0;
  Outside<&UnloadTextureGroup>(kFrontEndMovieTextureGroup);
}

// Does nothing while the id array is missing. The index must be below the stage count, because
// ReleaseScreenRenderObjects walks only that many entries when it removes nodes.
void CreateScreenSceneNode(uint32_t screen, uint32_t description, uint32_t index) {
  const uint32_t ids = FrontEndAt(screen).sceneNodeIds;
  if (ids == 0) return;
  Store<uint32_t>(ids + 4 * index, Outside<&QueueCreateSceneNode>(FrontEndRenderer(), description));
}

// Loads into the group that ReleaseScreenRenderObjects unloads, which bounds how long the texture
// may be used.
uint32_t AcquireSceneTexture(uint32_t, uint32_t name) {
  return Outside<&AcquireNamedTexture>(name, kSceneTextureGroup, 0u);
}

void SetBlendStateForScreenA(uint32_t) { Outside<&Apply2dDrawModeFromGlobal>(); }
void SetBlendStateForScreenB(uint32_t) { Outside<&Apply2dDrawModeBFromGlobal>(); }

namespace {
constexpr ClassSlot kHandlerSlots[] = {
    MakeClassSlot<&RunScreenHandlerC>(), MakeClassSlot<&CreateScreenSceneNode>(), MakeClassSlot<&AcquireSceneTexture>(),
};
}  // namespace

void RegisterScreenHandlerRoutines(rex::FunctionTableBuilder& builder) { RegisterClassTable(builder, kHandlerSlots); }

}  // namespace game
