#include "game/front_end/screen_object.h"

#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include <spdlog/spdlog.h>

#include "console/heap.h"
#include "game/draw2d/font_system.h"
#include "game/front_end/front_end_data.h"
#include "game/front_end/front_end_utilities.h"
#include "game/front_end/item_info_screen.h"
#include "game/front_end/menu_cues.h"
#include "game/front_end/message_screen.h"
#include "game/front_end/save_dialog.h"
#include "game/front_end/status_screen.h"
#include "game/front_end/screen_text.h"
#include "game/front_end/selection_screen.h"
#include "game/scene/texture_registry.h"
#include "game/support/class_table.h"
#include "game/support/log.h"
#include "game/ui_movie_player/movie_control.h"
#include "game/ui_movie_player/movie_input.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/movie_resource.h"
#include "game/ui_runtime/movie_handles.h"
#include "rex/memory.h"
#include "rex/memory/guest_heap.h"

namespace game {

namespace {

// The base class's slots that a concrete screen class gives its own routine
// (the page, texts, finish and text-list slots the flows call, the
// per-frame operations): a screen without one has nothing to do there and
// answers 0. The flows discard these results; what each slot means for a
// screen is that screen's class, written with the image data.
uint32_t ScreenBaseAnswersZero(uint32_t) { return 0; }

constexpr ClassSlot kScreenZeroSlot = MakeClassSlot<&ScreenBaseAnswersZero>();
constexpr ClassSlot kScreenDestroySlot = MakeClassSlot<&DestroyScreenObject>();
constexpr ClassSlot kElementBaseSlot = MakeClassSlot<&DeleteElementBase>();
constexpr ClassSlot kSoundCommandSlot = MakeClassSlot<&OnMovieSoundCommand>();

constexpr std::array<ClassSlot, kScreenSlotCount> kScreenBaseSlots = [] {
  std::array<ClassSlot, kScreenSlotCount> slots{};
  slots.fill(kScreenZeroSlot);
  slots[kScreenDeleteSlot] = kScreenDestroySlot;
  return slots;
}();
// The status screen's class: its texts slot loads it, its finish slot
// unloads it, its PreDrawUpdate runs the per-frame step (before the draw, so
// that the reveal step it sets holds for this frame's texts).
constexpr std::array<ClassSlot, kScreenSlotCount> kStatusScreenSlots = [] {
  auto slots = kScreenBaseSlots;
  slots[kScreenTextsSlot] = MakeClassSlot<&LoadStatusScreen>();
  slots[kScreenFinishSlot] = MakeClassSlot<&UnloadStatusScreen>();
  slots[kScreenPreDrawUpdateSlot] = MakeClassSlot<&UpdateStatusScreen>();
  slots[kScreenPostDrawUpdateSlot] = MakeClassSlot<&EndStatusScreenWithoutMovie>();
  return slots;
}();

// The base class, the status screen class, the element base class.
uint32_t ClassTableRoom() {
  static const uint32_t room = rex::memory::AllocateGuestData(4 * (2 * kScreenSlotCount + 4));
  return room;
}

// The frame counter and the last random value.
uint32_t FrameWords() {
  static const uint32_t words = rex::memory::AllocateGuestData(8);
  return words;
}

ScreenObject& ScreenAt(uint32_t screen) { return *GuestRef<ScreenObject>(screen); }

uint32_t CallScreenSlot(uint32_t screen, uint32_t slot) { return CallGuest<uint32_t>(VirtualRoutine(screen, slot), screen); }

bool AnyMovieBusy(const ScreenObject& s) {
  for (const auto& slot : s.movieSlots) {
    if (slot != 0 && UiHandleAt(slot)->busy != 0) return true;
  }
  return false;
}

// The font system's reveal goes back to its start unless a revealing text
// was drawn since the last update; then the mark is cleared.
void ResetUnusedReveal() {
  auto f = GuestRef<FontSystem>(GetFontSystem());
  if (f->scroll2Drawn == 0) {
    f->scroll2Hold = 0;
    f->scroll2Position = Load<float>(kRevealStartValue);
    f->scroll2Text = -1;
  }
  f->scroll2Drawn = 0;
}

// The movie of the slot advances (when `advance`) and then, when the slot
// still holds it and no input hold is set, takes the pad.
void StepSlot(ScreenObject& s, uint32_t slot, bool advance) {
  if (const uint32_t handle = s.movieSlots[slot]; handle != 0 && advance) AdvanceMovie(handle);
  const bool input_held = s.inputHeldA != 0 || s.inputHeldB != 0;
  if (const uint32_t handle = s.movieSlots[slot]; handle != 0 && !input_held) PostGamepadToMovie(handle);
}

// The standard decimal conversion, saturating at the 32-bit limits: white
// space, a sign, then digits.
int32_t DecimalPrefix(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = std::min(kLimit, value * 10 + (text[i] - '0'));
  if (negative) return int32_t(-value);
  return int32_t(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

// The characters of a sound name skipped before its number.
constexpr std::size_t kSoundNamePrefix = 5;
// The longest sound name read (names are terminated inside their movie).
constexpr std::size_t kSoundNameLimit = 256;
// The most entries of a screen's texture list that are read (a list is game
// data; the tables hold at most 64).
constexpr int32_t kScreenTextureListLimit = 1024;

}  // namespace

uint32_t ScreenBaseClassTable() { return ClassTableRoom(); }
uint32_t StatusScreenClassTable() { return ClassTableRoom() + 4 * kScreenSlotCount; }
uint32_t ElementBaseClassTable() { return ClassTableRoom() + 8 * kScreenSlotCount; }
uint32_t FrontEndFrameCounter() { return FrameWords(); }
uint32_t LastFrameRandom() { return FrameWords() + 4; }

void InitScreenObject(uint32_t screen) {
  ScreenObject& s = ScreenAt(screen);
  s.classTable = ScreenBaseClassTable();
  s.reservedA = 0;
  s.reservedB = 0;
  for (auto& slot : s.movieSlots) slot = 0;
  std::memset(&s.suspended, 0, offsetof(ScreenObject, resultReady) - offsetof(ScreenObject, suspended) + 1);
}

uint32_t DeleteElementBase(uint32_t element, uint32_t flags) {
  if ((flags & 1) != 0) console::OperatorDelete(element);
  return element;
}

void RestoreScreenObjectBase(uint32_t screen) { ScreenAt(screen).classTable = ScreenBaseClassTable(); }

uint32_t DestroyScreenObject(uint32_t screen, uint32_t flags) {
  RestoreScreenObjectBase(screen);
  if ((flags & 1) != 0) console::OperatorDelete(screen);
  return screen;
}

uint32_t UpdateScreenMovies(uint32_t screen) {
  Store<int32_t>(FrontEndFrameCounter(), Load<int32_t>(FrontEndFrameCounter()) + 1);
  ResetUnusedReveal();
  ScreenObject& s = ScreenAt(screen);
  if (s.suspended != 0) {
    CallScreenSlot(screen, kScreenSuspendedUpdateSlot);
    return 0;
  }
  if (s.logicHeld == 0 && CallScreenSlot(screen, kScreenWaitForMoviesSlot) != 0 && AnyMovieBusy(s)) return 1;
  for (uint32_t slot = 0; slot < kScreenMainMovieSlots; ++slot) StepSlot(s, slot, true);
  if (s.extrasHeldA == 0 && s.extrasHeldB == 0) {
    const bool advance = s.extrasFrozenA == 0 && s.extrasFrozenB == 0;
    for (uint32_t slot = kScreenMainMovieSlots; slot < kScreenMovieSlots; ++slot) StepSlot(s, slot, advance);
  }
  if (s.logicHeld == 0 && CallScreenSlot(screen, kScreenPreDrawUpdateSlot) != 0) return 0;
  for (uint32_t slot = 0; slot < kScreenMovieSlots; ++slot) {
    const uint32_t handle = s.movieSlots[slot];
    if (handle != 0 && handle == s.drawnSlots[slot]) DrawUiMovie(handle);
    s.drawnSlots[slot] = s.movieSlots[slot];
  }
  if (s.logicHeld == 0) CallScreenSlot(screen, kScreenPostDrawUpdateSlot);
  if (AnyMovieBusy(s)) return 1;
  if (s.resultReady != 0) {
    s.resultReady = 0;
    return 1;
  }
  return 0;
}

void RestartScreenMovies(uint32_t screen) {
  for (uint32_t slot = 0; slot < kScreenMovieSlots; ++slot) {
    if (const uint32_t handle = ScreenAt(screen).movieSlots[slot]; handle != 0) RestartMovie(handle);
  }
  CallScreenSlot(screen, kScreenMoviesRestartedSlot);
}

uint32_t SetScreenHold(uint32_t screen, uint32_t on) {
  const uint8_t held = on != 0 ? 1 : 0;
  ScreenAt(screen).logicHeld = held;
  ScreenAt(screen).inputHeldB = held;
  return held;
}

uint32_t GetFrameRandom() {
  const uint32_t value = uint32_t(Load<int32_t>(FrontEndFrameCounter())) * 1664525u + 1013904223u;
  Store<uint32_t>(LastFrameRandom(), value);
  return value >> 1;
}

void OnMovieSoundCommand(uint32_t name) {
  if (name == 0) return;
  const std::string_view text = rex::GuestStringView(name, kSoundNameLimit);
  if (text.size() <= kSoundNamePrefix) return;
  PlayMenuCue(DecimalPrefix(text.substr(kSoundNamePrefix)));
}

uint32_t OnMovieSoundCommandAddress() { return kSoundCommandSlot.address(); }

void ScreenListenerPlayCue(uint32_t, int32_t cue) { PlayMenuCue(cue); }
uint32_t ScreenListenerAnswersZero() { return 0; }

void LoadScreenMovieParts(uint32_t screen, const ScreenMovieClass& c, const ScreenMovieParts& parts,
                          uint32_t resource, uint32_t texture_list) {
  ScreenObject& s = ScreenAt(screen);
  if (c.clearsScreen) {
    for (auto& slot : s.movieSlots) slot = 0;
    s.suspended = s.extrasHeldA = s.inputHeldA = s.extrasFrozenA = 0;
    s.resultReady = 0;
  }
  int32_t count = texture_list != 0 ? Load<int32_t>(texture_list + 4) : 0;
  if (count > kScreenTextureListLimit) {
    if (auto* log = CoreLogger()) {
      log->warn("[ui] a screen's texture list names {} textures: the first {} are read", count, kScreenTextureListLimit);
    }
    count = kScreenTextureListLimit;
  }
  int32_t skipped = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = texture_list + 8 + 12 * uint32_t(i);
    const uint32_t slot = Load<uint32_t>(entry + 4);
    if (slot >= c.textureEntries) {
      ++skipped;
      continue;
    }
    const uint32_t id = c.firstTextureId + uint32_t(c.textureIdStep * i);
    Store<uint32_t>(parts.textureTable + 4 * slot,
                    AcquireNamedTexture(texture_list + Load<uint32_t>(entry), c.textureGroup, id));
  }
  if (skipped != 0) {
    if (auto* log = CoreLogger()) {
      log->warn("[ui] a screen's texture list names {} slots outside its table of {}: those entries are skipped", skipped,
                c.textureEntries);
    }
  }
  if (c.resetsHandle) ResetUiMovieHandle(parts.handle);
  UiHandleAt(parts.handle)->listener = parts.listener;
  GuestRef<ScreenMovieListener>(parts.listener)->handle = parts.handle;
  InstantiateMovie(parts.handle, resource, parts.textureTable, 0, 0, 0, 0);
  SetMovieSoundCallbacks(parts.handle, OnMovieSoundCommandAddress(), 0);
  s.movieSlots[kScreenEmbeddedMovieSlot] = parts.handle;
  GuestRef<ScreenMovieListener>(parts.listener)->owner = screen;
}

void ConstructScreenWithMovie(uint32_t screen, const ScreenMovieParts& parts, uint32_t listener_class) {
  InitScreenObject(screen);
  InitUiMovieHandle(parts.handle);
  auto listener = GuestRef<ScreenMovieListener>(parts.listener);
  listener->classTable = listener_class;
  listener->handle = 0;
  listener->owner = 0;
}

void UnloadScreenMovieParts(const ScreenMovieClass& c, const ScreenMovieParts& parts) {
  for (uint32_t i = 0; i < c.textureEntries; ++i) Store<uint32_t>(parts.textureTable + 4 * i, 0);
  UnloadTextureGroup(c.textureGroup);
  ReleaseUiMovieHandle(parts.handle);
}

void WriteScreenObjectClassTables() {
  WriteClassTable(ScreenBaseClassTable(), kScreenBaseSlots);
  WriteClassTable(StatusScreenClassTable(), kStatusScreenSlots);
  WriteStatusScreenClassTables();
  WriteClassTable(ElementBaseClassTable(), {&kElementBaseSlot, 1});
  WriteFrontEndUtilityClassTables();
  WriteMessageScreenClassTables();
  WriteSelectionScreenClassTables();
  WriteItemInfoScreenClassTables();
}

void RegisterScreenObjectRoutines(rex::FunctionTableBuilder& builder) {
  RegisterClassTable(builder, {&kScreenZeroSlot, 1});
  RegisterClassTable(builder, {&kScreenDestroySlot, 1});
  RegisterFrontEndUtilityRoutines(builder);
  RegisterMessageScreenRoutines(builder);
  RegisterSelectionScreenRoutines(builder);
  RegisterItemInfoScreenRoutines(builder);
  RegisterClassTable(builder, kStatusScreenSlots);
  RegisterClassTable(builder, {&kElementBaseSlot, 1});
  RegisterClassTable(builder, {&kSoundCommandSlot, 1});
  RegisterClassTable(builder, ScreenListenerBaseSlots());
  RegisterMenuCueRoutines(builder);
  RegisterScreenTextRoutines(builder);
  RegisterSaveDialogRoutines(builder);
  RegisterStatusScreenRoutines(builder);
}

}  // namespace game
