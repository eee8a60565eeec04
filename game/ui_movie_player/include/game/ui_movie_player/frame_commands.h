// Frame-command streams and transform records: the walk of one frame's
// commands through the update or draw handler table, the placement
// handlers of both passes, the commands that only move the cursor, the
// mask commands of the draw pass, and the evaluation of a transform record
// into a matrix and a colour transform through the two kind tables.
#pragma once

#include <cstdint>

#include "game/ui_movie_player/movie_records.h"

namespace game {

// The object's resource base and its command cursor, which every handler
// moves past its command.
inline uint32_t ObjectResourceBase(uint32_t object) { return ViewAt(ObjectAt(object)->view)->resourceBase; }
inline uint32_t CommandCursor(uint32_t object) { return ObjectAt(object)->commandCursor; }
inline void AdvanceCommandCursor(uint32_t object, uint32_t bytes) {
  ObjectAt(object)->commandCursor = CommandCursor(object) + bytes;
}

// The matrix and colour transform of a transform record: the kind tables'
// entries for the record's first word.
uint32_t GetRecordMatrix(uint32_t object, uint32_t record);
uint32_t GetRecordColour(uint32_t object, uint32_t record);
// Delegating kinds: the transform record at resource base + word +8 (or
// +12) of the record supplies the result.
uint32_t MatrixFromFirstSubRecord(uint32_t object, uint32_t record);
uint32_t ColourFromSecondSubRecord(uint32_t object, uint32_t record);
uint32_t ColourFromFirstSubRecord(uint32_t object, uint32_t record);

// Runs the commands of frame `frame` of the object through `table` (the
// update or the draw command table): cursor = the frame's stream, then one
// handler per command. An empty entry is skipped without moving the cursor
// (the same command is read again for the remaining count); a code past the
// table ends the walk.
void WalkFrameCommands(uint32_t object, int32_t frame, uint32_t table);

// PlaceCharacterUpdate, the three forms: the character's update handler
// with (object, entry, placement, command or 0), when its kind has one.
void PlaceCharacterUpdateByReference(uint32_t object);
void PlaceCharacterUpdateInline20(uint32_t object);
void PlaceCharacterUpdateInline24(uint32_t object);
// PlaceCharacterDraw, the three forms: the draw handler with (object,
// placement, command or 0).
void PlaceCharacterDrawByReference(uint32_t object);
void PlaceCharacterDrawInline20(uint32_t object);
void PlaceCharacterDrawInline24(uint32_t object);
// SkipFrameCommand: the cursor moved past a command of 4, 8 or 16 bytes.
void SkipFrameCommand4(uint32_t object);
void SkipFrameCommand8(uint32_t object);
void SkipFrameCommand16(uint32_t object);
// MaskFrameCommand: one mask routine on the object's player, cursor + 4.
void MaskFrameCommandBeginA(uint32_t object);
void MaskFrameCommandEndA(uint32_t object);
void MaskFrameCommandBeginB(uint32_t object);
void MaskFrameCommandEndB(uint32_t object);

// The player's mask state: mode 1 or 2 and the depth of open masks, and
// the renderer's mask operation (nothing without a renderer).
void BeginMaskA(uint32_t player);
void EndMaskA(uint32_t player);
void BeginMaskB(uint32_t player);
void EndMaskB(uint32_t player);

}  // namespace game
