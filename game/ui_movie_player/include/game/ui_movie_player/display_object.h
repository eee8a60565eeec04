// The player calls the script runtime makes on display objects (the
// record is movie_records.h's DisplayObject).
//
// This build draws no display list yet: the calls stand in with the least
// their callers need and say so once ("[stand-in]"); the movie player's own
// routines take their place at these addresses.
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
inline constexpr uint32_t kTransformPointByMatrixAddress = 0x8217C6F0;
inline constexpr uint32_t kTransformPointByInverseMatrixAddress = 0x8217C738;

// Flag 0: slot 6 of the display object's table with (table, object) at
// once; otherwise the deferred-update byte is set.
void RemoveDisplayObject(uint32_t display_object, uint32_t flag);
// A new display object under the parent through slot 5 of the source's
// table, with copies of the source's words +4, +8 and the slot words.
uint32_t DuplicateDisplayObject(uint32_t source, uint32_t parent);
// Stand-ins: the loads keep nothing (DispatchDisplayObjectEvent is
// focus_groups.h's).
void LoadNestedMovie(uint32_t display_object, uint32_t text);
void AttachDrawerResource(uint32_t display_object, uint32_t text);

// The point (addresses of two floats) through the object's world matrix:
// x' = a x + c y + tx, y' = b x + d y + ty; the inverse undoes it (a
// singular matrix leaves the point as it is). The sound system has a
// routine of the first name: the movie player's live in their own namespace.
namespace movie {
void TransformPointByMatrix(uint32_t display_object, uint32_t x, uint32_t y);
void TransformPointByInverseMatrix(uint32_t display_object, uint32_t x, uint32_t y);
}  // namespace movie

void RegisterDisplayObjectCallRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
