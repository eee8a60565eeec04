// The front end's movie control calls: every routine takes a UiMovieHandle
// and forwards to its player (advance, draw, restart, objects by id or by
// instance name: positions, the active flag, frames and labels, play and
// stop, the focus item of a group chosen by name, the sound callbacks).
// A handle without a player does nothing: ids answer -1, everything else 0
// (logged once). Also the calls of a named script function of a movie from
// outside it.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

// The front-end screens call these under other names: AdvanceMovie is
// MovieAdvanceFrame, DrawUiMovie MovieDeliverEvents, GetMovieObjectId
// MovieFindChild, FindChildIdByName MovieFindChildOf, GetNamedObjectPosition
// MovieGetChildPosition, SetNamedObjectPosition MovieSetChildPosition,
// SetMovieObjectPosition MovieSetObjectPosition, SetMovieObjectActive and
// SetNamedObjectActive MovieSetObjectVisible and MovieSetChildVisible (the
// byte at +215), GotoObjectLabel MovieApplyPathA, PlayMovieObject
// MovieApplyB, SetMovieImageTable SetMovieTextureTable.
uint32_t GetMovieName(uint32_t handle);
void SetMovieImageTable(uint32_t handle, uint32_t image_table);
void RestartMovie(uint32_t handle);
void AdvanceMovie(uint32_t handle);
void DrawUiMovie(uint32_t handle);
int32_t GetMovieObjectId(uint32_t handle, uint32_t name);
int32_t FindChildIdByName(uint32_t handle, int32_t parent_id, uint32_t name);
void SetMovieObjectPosition(uint32_t handle, int32_t id, float x, float y);
void SetNamedObjectPosition(uint32_t handle, uint32_t name, float x, float y);
// Writes the outputs (addresses of f32s) only when the object exists.
void GetNamedObjectPosition(uint32_t handle, uint32_t name, uint32_t x, uint32_t y);
uint32_t SetMovieObjectActive(uint32_t handle, int32_t id, uint32_t active);
uint32_t SetNamedObjectActive(uint32_t handle, uint32_t name, uint32_t active);
uint32_t GotoNamedObjectFrame(uint32_t handle, uint32_t name, int32_t frame, uint32_t persist);
uint32_t GotoObjectLabel(uint32_t handle, int32_t id, uint32_t label, uint32_t persist);
uint32_t GotoNamedObjectLabel(uint32_t handle, uint32_t name, uint32_t label, uint32_t persist);
uint32_t PlayMovieObject(uint32_t handle, int32_t id, uint32_t persist);
uint32_t PlayNamedObject(uint32_t handle, uint32_t name, uint32_t persist);
uint32_t StopNamedObject(uint32_t handle, uint32_t name, uint32_t persist);
// SelectFocusItemByName (MovieFindRecordById to the script runtime): the
// group's item whose button has the item name's index becomes its selected
// item; that index, -1 when the group name or the group is missing.
int32_t SelectFocusItemByName(uint32_t handle, uint32_t group_name, uint32_t item_name);
void SetMovieSoundCallbacks(uint32_t handle, uint32_t start, uint32_t stop);

// A script function of the movie, run on its root display object: 0 when
// it ran (the reply, when a buffer is given, is the result text cut to
// size - 1 bytes and zero-filled to size), -1 when there is none.
int32_t CallPlayerMethod(uint32_t player, uint32_t name, uint32_t argument, uint32_t reply, uint32_t size);
// CallScriptFunction of the movie player (the script runtime has its own
// routine of that name, which this one reaches through the context): the
// named function of the target run through the executor; -1 without a
// script context or a function of that name. A null argument is the empty
// text.
int32_t CallMovieScriptFunction(uint32_t executor, uint32_t target, uint32_t name, uint32_t argument, uint32_t reply,
                                uint32_t size);

void RegisterMovieControlRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
