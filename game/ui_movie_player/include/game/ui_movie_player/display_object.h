// The movie player's display object (a 416-byte node of a movie's display
// list) as far as the script runtime reads and writes it, and the player
// calls the script runtime makes on display objects.
//
// This build has no display list yet: the calls stand in with the least
// their callers need and say so once ("[stand-in]"); the movie player's own
// routines take their place at these addresses.
#pragma once

#include <cstdint>

#include "game/support/guest.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kDisplayObjectSize = 416;

struct DisplayObject {
  be<uint32_t> classTable;
  be<uint32_t> word4;
  be<uint32_t> word8;
  be<uint32_t> player;        // +12 its MoviePlayer
  be<uint32_t> table;         // +16 its display-object table
  be<uint32_t> parent;        // +20 0 for a root
  uint8_t unknown24[8];
  be<uint32_t> word32;        // +32, +36 copied on duplication
  be<uint32_t> word36;
  uint8_t unknown40[168];
  be<int32_t> instanceName;   // +208 -1 unnamed; also the id host watchers match
  uint8_t unknown212[156];
  be<uint32_t> slots[5];      // +368 action positions (-1 = none)
  be<uint32_t> scriptObject;  // +388 its DisplayScriptObject (a plain address)
  be<uint32_t> replacement;   // +392 a loaded movie's player, or 0
  be<uint32_t> attachment;    // +396
  uint8_t deferredUpdate;     // +400
  uint8_t unknown401[15];
};
static_assert(sizeof(DisplayObject) == kDisplayObjectSize);
static_assert(offsetof(DisplayObject, player) == 12 && offsetof(DisplayObject, table) == 16 &&
              offsetof(DisplayObject, parent) == 20);
static_assert(offsetof(DisplayObject, word32) == 32 && offsetof(DisplayObject, word36) == 36);
static_assert(offsetof(DisplayObject, instanceName) == 208);
static_assert(offsetof(DisplayObject, slots) == 368 && offsetof(DisplayObject, scriptObject) == 388);
static_assert(offsetof(DisplayObject, replacement) == 392 && offsetof(DisplayObject, attachment) == 396);
static_assert(offsetof(DisplayObject, deferredUpdate) == 400);

inline GuestRef<DisplayObject> DisplayObjectAt(uint32_t d) { return GuestRef<DisplayObject>(d); }

// The MoviePlayer's word at +100: the address of its name-table words.
inline constexpr uint32_t kMoviePlayerNameTable = 100;

inline constexpr uint32_t kGetObjectTableWordAddress = 0x8217B258;
inline constexpr uint32_t kRemoveDisplayObjectAddress = 0x8217C9F8;
inline constexpr uint32_t kDuplicateDisplayObjectAddress = 0x8217C978;
inline constexpr uint32_t kDispatchDisplayObjectEventAddress = 0x8217CBF8;
inline constexpr uint32_t kRenderDisplayListAt256Address = 0x8217DC78;
inline constexpr uint32_t kForwardToOwningPlayerAddress = 0x8217E898;
inline constexpr uint32_t kLoadNestedMovieAddress = 0x8217CA28;
inline constexpr uint32_t kAttachDrawerResourceAddress = 0x8217CAC0;

// Word n of the player's name table.
uint32_t GetObjectTableWord(uint32_t player, uint32_t n);
// Flag 0: slot 6 of the display object's table with (table, object) at
// once; otherwise the deferred-update byte is set.
void RemoveDisplayObject(uint32_t display_object, uint32_t flag);
// A new display object under the parent through slot 5 of the source's
// table, with copies of the source's words +4, +8 and the slot words.
uint32_t DuplicateDisplayObject(uint32_t source, uint32_t parent);
// Stand-ins: the event goes to the object's script object (slot 3) only;
// drawing reaches the child's script object (slot 1) only; forwarding calls
// the child's script object's slot 2; the loads keep nothing.
void DispatchDisplayObjectEvent(uint32_t display_object, uint32_t event);
void RenderDisplayListAt256(uint32_t parent, uint32_t display_object);
void ForwardToOwningPlayer(uint32_t display_object, uint32_t child);
void LoadNestedMovie(uint32_t display_object, uint32_t text);
void AttachDrawerResource(uint32_t display_object, uint32_t text);

void RegisterDisplayObjectCallRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
