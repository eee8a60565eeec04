// The front end's screen object: the base record of every screen the flows
// show (movie handles, the interface byte, a flag pair and a finish byte),
// with the few operations the flows call on it. This build has no movie
// player behind the screens yet: the movie operations keep nothing and say
// so once in the log; a screen's movie update reports completion only
// through its finish byte (+188) or its completion byte (+248).
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/front_end/record_tables.h"
#include "game/support/guest.h"
#include "rex/ppc/function_table.h"

namespace game {

inline constexpr uint32_t kScreenMovieHandles = 21;

struct ScreenObject {
  be<uint32_t> classTable;
  be<uint32_t> word4;
  be<uint32_t> word8;
  be<uint32_t> movieHandles[kScreenMovieHandles];
  uint8_t unused060[84];
  uint8_t interfaceShown;  // non-zero while the screen shows the system interface
  uint8_t unused0B5[3];
  uint8_t flagPair[3];     // +184 and +186 hold the pair
  uint8_t unused0BB;
  uint8_t finish;          // set when the screen is to report completion
  uint8_t unused0BD[3];
};
static_assert(sizeof(ScreenObject) == 192);
static_assert(offsetof(ScreenObject, movieHandles) == 12);
static_assert(offsetof(ScreenObject, interfaceShown) == 180);
static_assert(offsetof(ScreenObject, flagPair) == 184);
static_assert(offsetof(ScreenObject, finish) == 188);

// The byte past a screen object's own record that its movie update also
// reads as "completed" (the owner's word there: the loading activity's
// loading-done byte, for its screen).
inline constexpr uint32_t kScreenCompletionByte = 248;

// Slots of a screen's class table that the flows call.
enum ScreenSlot : uint32_t {
  kScreenDeleteSlot = 0,
  kScreenPageSlot = 1,
  kScreenTextsSlot = 3,
  kScreenFinishSlot = 4,
  kScreenTextListHeadSlot = 12,
  kScreenTextListEntrySlot = 13,
  kScreenSlotCount = 14,
};

// The screen base class (its routines keep nothing: this build has no
// movie player) and the element base class of the UI-runtime elements.
uint32_t ScreenBaseClassTable();
uint32_t ElementBaseClassTable();
// The element base class's deleting destructor (its slot 0): the element's
// destructor does nothing; its block is freed when bit 0 of `flags` is set.
uint32_t DeleteElementBase(uint32_t element, uint32_t flags);

// Base constructor: base class table, words +4, +8 and the movie handles 0,
// bytes +180 to +188 0.
void InitScreenObject(uint32_t screen);
// The screen back to the base class (its destructor's last step).
void RestoreScreenObjectBase(uint32_t screen);
// The screen the flow shows this frame, 0 for none: the flow names it
// before its activities run and clears it after them.
void SetScreenOnShow(uint32_t screen);
uint32_t ScreenOnShow();
// The per-frame movie update: each movie advances one frame step and, when
// the screen is the one on show, takes the pad and is drawn; 1 when the
// finish byte is set (cleared here) or the completion byte is set, else 0.
uint32_t UpdateScreenMovies(uint32_t screen);
// Bytes +184 and +186 = (value non-zero).
void SetFlagPair184(uint32_t screen, uint32_t value);
void UpdateScreenMovieFlags(uint32_t screen, uint32_t value);
void CreateScreenMovieA(uint32_t screen, uint32_t first_member, uint32_t second_member);
void LookupScreenObjectA(uint32_t screen);
void ApplyStateByteToScreen(uint32_t screen, uint32_t value);
// The movie operations of the race flows' screens (this build has no movie
// player: they keep nothing, logged once): a screen's movie from two text
// members, its release, the release of its 21 movie handles and of the
// message screen's handles.
void LoadScreenMovie(uint32_t screen, uint32_t first_member, uint32_t second_member);
void UnloadScreenMovie(uint32_t screen);
void ReleaseScreenMovies(uint32_t screen);
void ReleaseScreenHandlesA(uint32_t screen, uint32_t lost);
void ReleaseScreenHandlesB(uint32_t screen, uint32_t a, uint32_t b);
// The front end's record routine of a counted race (the front-end records
// are not built: it keeps nothing, logged once).
void DrawFrontEndLayout(uint32_t race_setup);
// Clears a 232-byte record-table set.
void ClearRecord232(uint32_t set);

// The screens' movie listener until the screens are built: one object whose
// class answers every slot with 0 and says in the log, once per slot, that
// it was called.
inline constexpr uint32_t kListenerSlotCount = 23;
uint32_t LeastScreenListener();

void WriteScreenObjectClassTables();
void RegisterScreenObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
