#include "game/front_end/screen_object.h"

#include <array>
#include <cstring>
#include <utility>

#include "console/heap.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/update_pass.h"
#include "game/support/class_table.h"
#include "game/front_end_screens/screen_handlers.h"
#include "game/support/stand_in.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

StandInOnce g_movie_note;
StandInOnce g_screen_class_note;

void NoteMovieCall(const char* what) { g_movie_note.Log("Screens", "{}: no movie player; the screens keep nothing", what); }

// Every slot of the screen base class: the screens' own routines (pages,
// texts, lists, finish) need the movie player.
uint32_t ScreenBaseRoutine(uint32_t) {
  g_screen_class_note.Log("Screens", "screen class routines: no movie player; the screens keep nothing");
  return 0;
}

constexpr ClassSlot kScreenBaseSlot = MakeClassSlot<&ScreenBaseRoutine>();
constexpr ClassSlot kElementBaseSlot = MakeClassSlot<&DeleteElementBase>();

template <uint32_t Slot> uint32_t ListenerSlot() {
  static StandInOnce said;
  said.Log("Screens", "movie listener slot {} called (the screens' listener is not built: it answers 0)", Slot);
  return 0;
}
template <uint32_t... N> constexpr std::array<ClassSlot, sizeof...(N)> ListenerSlots(std::integer_sequence<uint32_t, N...>) {
  return {MakeClassSlot<&ListenerSlot<N>>()...};
}
constexpr auto kListenerSlots = [] {
  auto slots = ListenerSlots(std::make_integer_sequence<uint32_t, kListenerSlotCount>{});
  // The native object's SetOption: the menu's commands.
  slots[kListenerSetOptionSlot] = MakeClassSlot<&LeastHostCommand>();
  return slots;
}();

// {class table, handle, owner} and its class table.
uint32_t ListenerRoom() {
  static const uint32_t room = rex::memory::AllocateGuestData(12 + 4 * kListenerSlotCount);
  return room;
}

// The screen on show this frame (0: none).
uint32_t OnShowRoom() {
  static const uint32_t room = rex::memory::AllocateGuestData(4);
  return room;
}

uint32_t ClassTableRoom() {
  static const uint32_t room = rex::memory::AllocateGuestData(4 * (kScreenSlotCount + 4));
  return room;
}

}  // namespace

uint32_t ScreenBaseClassTable() { return ClassTableRoom(); }
uint32_t LeastScreenListener() { return ListenerRoom(); }
uint32_t ElementBaseClassTable() { return ClassTableRoom() + 4 * kScreenSlotCount; }

void InitScreenObject(uint32_t screen) {
  ScreenObject& s = *GuestRef<ScreenObject>(screen);
  s.classTable = ScreenBaseClassTable();
  s.word4 = 0;
  s.word8 = 0;
  for (auto& handle : s.movieHandles) handle = 0;
  std::memset(&s.interfaceShown, 0, offsetof(ScreenObject, finish) - offsetof(ScreenObject, interfaceShown) + 1);
}

uint32_t DeleteElementBase(uint32_t element, uint32_t flags) {
  if ((flags & 1) != 0) console::OperatorDelete(element);
  return element;
}

void RestoreScreenObjectBase(uint32_t screen) { GuestRef<ScreenObject>(screen)->classTable = ScreenBaseClassTable(); }

void SetScreenOnShow(uint32_t screen) { Store<uint32_t>(OnShowRoom(), screen); }
uint32_t ScreenOnShow() { return Load<uint32_t>(OnShowRoom()); }

uint32_t UpdateScreenMovies(uint32_t screen) {
  static StandInOnce said;
  said.Log("Screens",
           "movie update: the screen's movies advance one front-end frame and, while the screen is on show, take the "
           "pad and are drawn; no results");
  ScreenObject& s = *GuestRef<ScreenObject>(screen);
  // A screen that stays in its slot while another one shows (the menu's
  // during a race) advances but takes no input and draws nothing.
  const bool on_show = screen == ScreenOnShow();
  for (uint32_t i = 0; i < kScreenMovieHandles; ++i) {
    const uint32_t handle = s.movieHandles[i];
    if (handle == 0) continue;
    if (const uint32_t player = HandleAt(handle)->player; player != 0) {
      AdvanceMoviePlayer(player, MatrixConstantK());
      if (!on_show) continue;
      PostGamepadToMovie(handle);
      DrawUiMovie(handle);
    }
  }
  if (s.finish != 0) {
    s.finish = 0;
    return 1;
  }
  return Load<uint8_t>(screen + kScreenCompletionByte) != 0 ? 1 : 0;
}

void SetFlagPair184(uint32_t screen, uint32_t value) {
  ScreenObject& s = *GuestRef<ScreenObject>(screen);
  s.flagPair[0] = value != 0 ? 1 : 0;
  s.flagPair[2] = value != 0 ? 1 : 0;
}

void UpdateScreenMovieFlags(uint32_t, uint32_t) { NoteMovieCall("movie flags"); }
void CreateScreenMovieA(uint32_t, uint32_t, uint32_t) { NoteMovieCall("movie creation"); }
void LookupScreenObjectA(uint32_t) { NoteMovieCall("screen look-up"); }
void ApplyStateByteToScreen(uint32_t, uint32_t) { NoteMovieCall("sign-in state"); }

void ClearRecord232(uint32_t set) { std::memset(GuestToHost(set), 0, kRecordTableSetSize); }

void LoadScreenMovie(uint32_t, uint32_t, uint32_t) { NoteMovieCall("LoadScreenMovie"); }
void UnloadScreenMovie(uint32_t) { NoteMovieCall("UnloadScreenMovie"); }
void ReleaseScreenMovies(uint32_t screen) {
  NoteMovieCall("ReleaseScreenMovies");
  for (uint32_t i = 0; i < kScreenMovieHandles; ++i) GuestRef<ScreenObject>(screen)->movieHandles[i] = 0;
}
void ReleaseScreenHandlesA(uint32_t, uint32_t) { NoteMovieCall("ReleaseScreenHandlesA"); }
void ReleaseScreenHandlesB(uint32_t, uint32_t, uint32_t) { NoteMovieCall("ReleaseScreenHandlesB"); }

StandInOnce g_layout_note;
void DrawFrontEndLayout(uint32_t) { g_layout_note.Log("Front end", "DrawFrontEndLayout: the front-end records are not built"); }


void WriteScreenObjectClassTables() {
  std::array<ClassSlot, kScreenSlotCount> slots;
  slots.fill(kScreenBaseSlot);
  WriteClassTable(ScreenBaseClassTable(), slots);
  WriteClassTable(ElementBaseClassTable(), {&kElementBaseSlot, 1});
  WriteClassTable(ListenerRoom() + 12, kListenerSlots);
  Store<uint32_t>(ListenerRoom(), ListenerRoom() + 12);
}

void RegisterScreenObjectRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, {&kScreenBaseSlot, 1});
  RegisterClassTable(builder, {&kElementBaseSlot, 1});
  RegisterClassTable(builder, kListenerSlots);
}

}  // namespace game
