// The player calls the script runtime makes on display objects (the
// record is movie_records.h's DisplayObject): removal, duplication, nested
// movies and drawer resources, point mapping between an object's space and
// the movie's.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_movie_player/movie_player.h"
#include "game/ui_movie_player/movie_records.h"
#include "game/ui_movie_player/draw_pass.h"
#include "game/ui_movie_player/update_pass.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline GuestRef<DisplayObject> DisplayObjectAt(uint32_t d) { return GuestRef<DisplayObject>(d); }

inline constexpr uint32_t kRemoveDisplayObjectAddress = 0x8217C9F8;
inline constexpr uint32_t kDuplicateDisplayObjectAddress = 0x8217C978;
inline constexpr uint32_t kDispatchDisplayObjectEventAddress = 0x8217CBF8;
inline constexpr uint32_t kLoadNestedMovieAddress = 0x8217CA28;
inline constexpr uint32_t kAttachDrawerResourceAddress = 0x8217CAC0;
inline constexpr uint32_t kLocalToWorldPointAddress = 0x8217C6F0;
inline constexpr uint32_t kWorldToLocalPointAddress = 0x8217C738;

// Flag 0: slot 6 of the display object's table with (table, object) at
// once; otherwise the deferred-update byte is set. While the tree is in
// use (below) a removal with flag 0 sets the byte too and the object is
// destroyed when the outermost use ends; one its parent's timeline placed
// (or a root) stays marked then, its timeline owns it. A removal of an
// object whose destruction runs is ignored.
void RemoveDisplayObject(uint32_t display_object, uint32_t flag);

// A use of the display-object tree: the update pass, an event walk, a
// running action block. Code on the stack then still reads the objects it
// walks, so removals wait for the end of the outermost use.
class DisplayTreeUse {
 public:
  DisplayTreeUse();
  ~DisplayTreeUse();
  DisplayTreeUse(const DisplayTreeUse&) = delete;
  DisplayTreeUse& operator=(const DisplayTreeUse&) = delete;

 private:
  bool saved_defer_;
  int unwinding_;
};
// A display object's destruction: removals waiting for a use that name its
// children are done first (their parent must still exist), removals its
// own clean-up asks for outside a block are done at once, and a removal of
// the object itself is ignored.
class DisplayObjectDestruction {
 public:
  explicit DisplayObjectDestruction(uint32_t object);
  ~DisplayObjectDestruction();
  DisplayObjectDestruction(const DisplayObjectDestruction&) = delete;
  DisplayObjectDestruction& operator=(const DisplayObjectDestruction&) = delete;

 private:
  void Leave();
  uint32_t object_;
  bool saved_defer_;
  int unwinding_;
};
// True while removals wait (a use of the tree is innermost).
bool DisplayRemovalsDeferred();
// A new display object under the parent through slot 5 of the source's
// table, with copies of the source's words +4, +8 and the slot words; 0
// past the child depth limit.
uint32_t DuplicateDisplayObject(uint32_t source, uint32_t parent);
// Through the player's drawer (nothing without one): the nested player
// loaded from the argument (drawer slot 10) in place of the one before
// (released through slot 11), given the host player's resource flag
// (DispatchDisplayObjectEvent is focus_groups.h's).
void LoadNestedMovie(uint32_t display_object, uint32_t argument);
// Only with an attached element and a drawer: the resource loaded from the
// argument (drawer slot 12) in place of the one before (released through
// slot 13), handed to the element (its slot 5) with the player's script
// context.
void AttachDrawerResource(uint32_t display_object, uint32_t argument);

// The point (addresses of two floats, written back) from the object's space
// into the movie's through its world matrix, and back through the matrix's
// inverse (a singular matrix maps through the matrix itself).
void LocalToWorldPoint(uint32_t display_object, uint32_t x, uint32_t y);
void WorldToLocalPoint(uint32_t display_object, uint32_t x, uint32_t y);

void RegisterDisplayObjectCallRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
