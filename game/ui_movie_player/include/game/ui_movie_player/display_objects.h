// Display objects: construction and destruction of the 416-byte record,
// its timeline tables, the search of a display-object tree by id, the
// frame counters, the frame labels and the five event-action slots; the
// reset of a player to its first frame with a new root, and the release of
// a player's root through its host.
//
// Operations marked effective work on the root of the object's nested
// player instead, repeatedly, while the object hosts one.
#pragma once

#include <cstdint>

#include "game/support/guest.h"
#include "game/ui_movie_player/movie_player_data.h"
#include "game/ui_movie_player/movie_records.h"

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kConstructDisplayObjectAddress = 0x8217D308;
inline constexpr uint32_t kDeleteDisplayObjectAddress = 0x8217D188;
inline constexpr uint32_t kNotifyDisplayObjectOwnerAddress = 0x8217B4D0;
inline constexpr uint32_t kResetMoviePlayerStateAddress = 0x8217AF40;
inline constexpr uint32_t kRunActionBlockAtAddress = 0x8217A5C0;
inline constexpr uint32_t kRunObjectEventActionAddress = 0x8217C630;
inline constexpr uint32_t kSetDisplayObjectSlotAddress = 0x8217C610;
inline constexpr uint32_t kGetDisplayObjectSlotAddress = 0x8217C620;
inline constexpr uint32_t kGetExecutedFrameAddress = 0x8217C520;
inline constexpr uint32_t kGetFrameCountAddress = 0x8217CBD0;

// Context (display-object table) slots the display object calls.
inline constexpr uint32_t kContextCreateSlot = 5;
inline constexpr uint32_t kContextReleaseSlot = 6;
inline constexpr uint32_t kContextExecutorSlot = 8;

// The object itself, or the root of its nested player, repeatedly.
uint32_t Effective(uint32_t object);
// The frame and label tables from the sprite's character data.
void InitDisplayObjectTimeline(uint32_t object, uint32_t view, uint32_t character_data);
// The initial record: identity user transforms, K2 script number, playing
// and active 1, the frames -1, the event slots -1, the rest 0.
uint32_t ConstructDisplayObject(uint32_t object, uint32_t player, uint32_t context, uint32_t parent, uint32_t view,
                                uint32_t character_data, int32_t id);
// Removes the children through the context, tells the attached element
// (its slot 4), hands a nested player and an attached resource back to the
// player's drawer (slots 11 and 13); frees the block when bit 0 of flags.
uint32_t DeleteDisplayObject(uint32_t object, uint32_t flags);

// RunObjectEventAction (RunDisplayObjectEvent): runs event-action slot k of
// the object when it holds a block.
void RunObjectEventAction(uint32_t object, int32_t k);

// The player's root handed to its host's release (slot 5); the root field
// keeps its value.
void NotifyDisplayObjectOwner(uint32_t player);
// First frame, a new root display object, cleared keys.
void ResetMoviePlayerState(uint32_t player);

// The root when its id is `id`, else the first descendant with the id.
uint32_t ResolveMovieObject(uint32_t player, int32_t id);
// The first descendant (pre-order, children in list order) with the id;
// `recursive` 0 searches the direct children only.
uint32_t FindMovieObjectById(uint32_t object, int32_t id, uint32_t recursive);

// The run-time type test of the instances a context holds.
inline bool IsDisplayObject(uint32_t instance) {
  return instance != 0 && Load<uint32_t>(instance) == kDisplayObjectClass;
}
// The object's own frame count (its frame table, not the effective one's).
inline int32_t OwnFrameCount(uint32_t object) {
  const auto o = ObjectAt(object);
  return int32_t((uint32_t(o->frames.end) - uint32_t(o->frames.begin)) / kFrameRecordSize);
}
int32_t GetExecutedFrame(uint32_t object);        // effective
int32_t GetFrameCount(uint32_t object);           // effective
uint32_t IsDisplayObjectPlaying(uint32_t object); // effective
// The frame of a label name (name table 0), or -1; effective.
int32_t FindFrameByLabel(uint32_t object, uint32_t name);
// The frame of the label entry with the label index, or -1.
int32_t LookupLabelFrame(uint32_t object, int32_t label);
bool LabelKeyLess(uint32_t entry, int32_t key);
uint32_t LowerBoundLabelEntry(uint32_t begin, uint32_t end, int32_t key, bool (*less)(uint32_t, int32_t));
// Event-action slot n (0..4) of the object itself; outside the slots -1 and
// nothing stored.
int32_t GetDisplayObjectSlot(uint32_t object, int32_t n);
void SetDisplayObjectSlot(uint32_t object, int32_t n, int32_t value);

void RegisterDisplayObjectRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
