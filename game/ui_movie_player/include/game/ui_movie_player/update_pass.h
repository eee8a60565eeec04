// The update pass of a movie: the player's time advance into whole frame
// steps, the walk of the display-object tree (timeline, world transform,
// the rebuild of the child list from the frame's commands, the frame's
// queued action blocks and the event actions, then the children), the
// placement of sprite and button children, the update-pass commands, and
// the focus-group request an update leaves.
//
// Movies are outside input; budgets keep a movie from freezing the game:
// kRebuildPassLimit rebuilds of one object per update (frames that jump to
// each other), kFrameStepLimit frame steps per advance (a huge frame rate),
// kChildDepthLimit levels of children (a sprite that places itself, or
// scripts that attach clips into clips). Each is logged once per movie.
#pragma once

#include <cstdint>
#include <string_view>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kRebuildPassLimit = 16;
inline constexpr uint32_t kFrameStepLimit = 8;
inline constexpr uint32_t kChildDepthLimit = 64;

inline constexpr uint32_t kUpdateDisplayObjectAddress = 0x8217D6D8;
inline constexpr uint32_t kUpdateChildDisplayObjectAddress = 0x8217DC78;
inline constexpr uint32_t kCreateCharacterInstanceAddress = 0x8217D118;

// One frame step per time base of accumulated time (after a reset the
// first call always runs one), then frame rate x dt is added.
void AdvanceMoviePlayer(uint32_t player, float dt);
// The walk of one object and its children under the parent's world
// transform (a WorldTransform).
void UpdateDisplayObject(uint32_t object, uint32_t parent);
void UpdateChildDisplayObject(uint32_t parent_object, uint32_t child);
// A child for element n of the character index vector (id -1, flag 1);
// 0 past the depth limit.
uint32_t CreateCharacterInstance(uint32_t object, int32_t n);
// True when a child of `parent` stays within kChildDepthLimit levels;
// otherwise the movie's fault `what` is logged.
bool ChildDepthAllowed(uint32_t parent, std::string_view what);
inline constexpr std::string_view kAttachedTooDeep = "children attached too deep: nothing attached";
// The visitor {class table, id, done byte}: its slot 1 with the object
// when the ids match; 1 when it matched and is not done.
uint32_t VisitDisplayObjectById(uint32_t visitor, uint32_t object);

// The character handlers of the update pass.
void PlaceSpriteCharacter(uint32_t parent, uint32_t entry, uint32_t placement, uint32_t command);
void PlaceButtonCharacter(uint32_t parent, uint32_t entry, uint32_t placement, uint32_t command);
// The update-pass commands (each moves the cursor past its command).
void StartSoundCommand(uint32_t object);
void StopSoundCommand(uint32_t object);
void SetChildEventActionCommand(uint32_t object);
void RemoveInstanceCommand(uint32_t object);
// Queues the frame's action block (+4) with the object's context.
void QueueFrameActionCommand(uint32_t object);

// "[ui] movie '<name>': <what>", once per movie and text.
void LogMovieFault(uint32_t player, std::string_view what);
// A player's faults may be logged again (a new movie in its place).
void ForgetMovieFaults(uint32_t player);

void RegisterUpdatePassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
