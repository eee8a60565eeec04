// The front end's screen object: the base record of every screen the flows
// show. It holds up to 21 UI movies (slots 0 and 1 the main movies, 2 to 20
// the extra ones), advances them once a frame, feeds them the pad, draws
// them and reports whether the screen is busy or has a result. Eight hold
// bytes, in two groups of four, stop parts of that update; the class's slots
// 5 to 9 are the per-frame operations the update calls. Also the front
// end's frame counter with its per-frame random number, the sound start
// callback of every screen movie and the shared load and unload steps of a
// screen that embeds one movie. Game thread only.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>

#include "game/front_end/record_tables.h"
#include "game/support/class_table.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kScreenMovieSlots = 21;
// The main movies' slots; the extra movies follow them.
inline constexpr uint32_t kScreenMainMovieSlots = 2;
// A loaded screen with an embedded movie shows it in this slot.
inline constexpr uint32_t kScreenEmbeddedMovieSlot = 10;

struct ScreenObject {
  be<uint32_t> classTable;
  be<uint32_t> reservedA;
  be<uint32_t> reservedB;
  be<uint32_t> movieSlots[kScreenMovieSlots];  // UiMovieHandle addresses, 0 empty
  be<uint32_t> drawnSlots[kScreenMovieSlots];  // each slot's handle at the end of the last update
  // Group A.
  uint8_t suspended;      // only the class's SuspendedUpdate runs
  uint8_t extrasHeldA;    // the extra movies neither advance nor take the pad
  uint8_t inputHeldA;     // no movie takes the pad
  uint8_t extrasFrozenA;  // the extra movies do not advance
  // Group B.
  uint8_t logicHeld;      // the class's per-frame operations are not called
  uint8_t extrasHeldB;
  uint8_t inputHeldB;
  uint8_t extrasFrozenB;
  uint8_t resultReady;    // set by a screen when the user has chosen; reported once
  uint8_t unused189[3];
};
static_assert(sizeof(ScreenObject) == 192);
static_assert(offsetof(ScreenObject, movieSlots) == 12);
static_assert(offsetof(ScreenObject, drawnSlots) == 96);
static_assert(offsetof(ScreenObject, suspended) == 180);
static_assert(offsetof(ScreenObject, extrasFrozenA) == 183);
static_assert(offsetof(ScreenObject, logicHeld) == 184);
static_assert(offsetof(ScreenObject, inputHeldB) == 186);
static_assert(offsetof(ScreenObject, extrasFrozenB) == 187);
static_assert(offsetof(ScreenObject, resultReady) == 188);

// The byte past a screen object's own record that lets the title's and the
// loading screen's status screen finish (its panel flag).
inline constexpr uint32_t kScreenPanelFlag = 248;

// Slots of a screen's class table: those the flows call (0, 1, 3, 4, 12,
// 13) and the per-frame operations UpdateScreenMovies calls (5 to 9; the
// base class answers 0 in each).
enum ScreenSlot : uint32_t {
  kScreenDeleteSlot = 0,
  kScreenPageSlot = 1,
  kScreenTextsSlot = 3,
  kScreenFinishSlot = 4,
  kScreenSuspendedUpdateSlot = 5,  // SuspendedUpdate(screen)
  kScreenPreDrawUpdateSlot = 6,    // PreDrawUpdate(screen): non-zero, nothing is drawn this frame
  kScreenPostDrawUpdateSlot = 7,   // PostDrawUpdate(screen)
  kScreenWaitForMoviesSlot = 8,    // WaitForMovies(screen): non-zero, a busy movie holds the screen
  kScreenMoviesRestartedSlot = 9,  // MoviesRestarted(screen)
  kScreenTextListHeadSlot = 12,
  kScreenTextListEntrySlot = 13,
  kScreenLeaveBeginSlot = 15,      // LeaveBegin(screen): the front end's leave, before its releases
  kScreenLeaveEndSlot = 16,        // LeaveEnd(screen): the front end's leave, after the stats view closed
  kScreenSlotCount = 17,
};

// The one slot map of every screen's movie listener (its class table): the
// native-function object's calls (slot = the member's native index) and the
// default drawer's four calls.
enum ScreenListenerSlot : uint32_t {
  kListenerExportSlot = 1,        // (name)
  kListenerCountSlot = 2,         // (id, n)
  kListenerValueSlot = 3,         // (id)
  kListenerSetValueSlot = 6,      // (id, value)
  kListenerPlayCueSlot = 17,      // (cue id): ScreenListenerPlayCue
  kListenerMarkedImageSlot = 19,  // 19 marker 1, 20 marker 2
  kListenerDrawTextSlot = 21,     // the text hook
  kListenerCallFunctionSlot = 22, // a movie function call
  kListenerModelPreviewSlot = 23, // marker 3: the live item preview (rectangle, kind)
  kListenerSlotCount = 24,
};

// The slots every concrete screen's listener class starts from: each slot
// answers 0, the play-cue slot plays the cue.
uint32_t ScreenListenerAnswersZero();
void ScreenListenerPlayCue(uint32_t listener, int32_t cue);
constexpr std::array<ClassSlot, kListenerSlotCount> ScreenListenerBaseSlots() {
  std::array<ClassSlot, kListenerSlotCount> slots{};
  slots.fill(MakeClassSlot<&ScreenListenerAnswersZero>());
  slots[kListenerPlayCueSlot] = MakeClassSlot<&ScreenListenerPlayCue>();
  return slots;
}

// A concrete screen's listener: its class table, the embedded handle and
// the owning screen.
struct ScreenMovieListener {
  be<uint32_t> classTable;
  be<uint32_t> handle;
  be<uint32_t> owner;
};
static_assert(sizeof(ScreenMovieListener) == 12);

// The screen base class and the element base class of the UI-runtime
// elements.
uint32_t ScreenBaseClassTable();
uint32_t ElementBaseClassTable();
// The status screen's class (the title's and the loading screen's screens).
uint32_t StatusScreenClassTable();
// The element base class's deleting destructor (its slot 0): the element's
// destructor does nothing; its block is freed when bit 0 of `flags` is set.
uint32_t DeleteElementBase(uint32_t element, uint32_t flags);

// Base constructor: the base class, the reserved words, the 21 movie slots
// and the nine flag bytes cleared (drawnSlots is not touched).
void InitScreenObject(uint32_t screen);
// The screen back to the base class (its destructor's last step).
void RestoreScreenObjectBase(uint32_t screen);
// The base class's deleting destructor (its slot 0): the base class stored
// back, the screen freed when bit 0 of `flags` is set; the screen back.
uint32_t DestroyScreenObject(uint32_t screen, uint32_t flags);
// The per-frame update of the screen's movies: 1 when a movie is busy or
// the screen has a result this frame (reported once), else 0.
uint32_t UpdateScreenMovies(uint32_t screen);
// Every movie of the 21 slots restarted, then the class's MoviesRestarted.
// The flows ask for it as ReleaseScreenMovies (the movies start afresh).
void RestartScreenMovies(uint32_t screen);
// logicHeld and inputHeldB = (on != 0); that byte back (also named
// SetFlagPair184).
uint32_t SetScreenHold(uint32_t screen, uint32_t on);
// The front end's per-frame random number (31 bits): the same for every
// call between two updates.
uint32_t GetFrameRandom();
// The front-end frame counter and the last random value (guest words).
uint32_t FrontEndFrameCounter();
uint32_t LastFrameRandom();
// The sound start callback of every screen movie: the decimal number from
// the sound name's sixth character on, played with PlayMenuCue.
void OnMovieSoundCommand(uint32_t name);
uint32_t OnMovieSoundCommandAddress();

// The load and unload steps shared by the screens that embed one movie:
// the class's texture group and texture ids, its texture table, the
// handle, the listener.
struct ScreenMovieClass {
  uint32_t textureGroup;
  uint32_t firstTextureId;
  int32_t textureIdStep;  // +1 or -1 per list entry
  uint32_t textureEntries;
  bool clearsScreen;      // the message screen clears its slots and A flags first
  bool resetsHandle;      // the item-info screen resets its handle first
};
struct ScreenMovieParts {
  uint32_t handle;
  uint32_t listener;
  uint32_t textureTable;
};
inline constexpr ScreenMovieClass kItemInfoScreenClass = {5, 0x05000000, 1, 64, false, true};
inline constexpr ScreenMovieClass kSelectionScreenMovieClass = {4, 0x04FFFF9C, -1, 20, false, false};
inline constexpr ScreenMovieClass kStatusScreenClass = {14, 0x0A000800, 1, 20, false, false};
inline constexpr ScreenMovieClass kMessageScreenClass = {4, 0x04FFFFEC, -1, 5, true, false};
// Textures of the list, the handle tied to the listener, the movie
// instantiated with the texture table as its images, OnMovieSoundCommand
// as its sound start, the handle in slot 10 and the screen as the
// listener's owner. The class's own initialisation follows in its loader.
void LoadScreenMovieParts(uint32_t screen, const ScreenMovieClass& c, const ScreenMovieParts& parts,
                          uint32_t resource, uint32_t texture_list);
// A concrete screen's construction: the screen object, its embedded handle
// empty, the listener's class with no handle and no owner.
void ConstructScreenWithMovie(uint32_t screen, const ScreenMovieParts& parts, uint32_t listener_class);
// After the class's own release steps: the texture table cleared, the
// class's texture group unloaded, the handle's movie released.
void UnloadScreenMovieParts(const ScreenMovieClass& c, const ScreenMovieParts& parts);

// The listener's play-cue operation is PlayMenuCue(cue).

void WriteScreenObjectClassTables();
void RegisterScreenObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
