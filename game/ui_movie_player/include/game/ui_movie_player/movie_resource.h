// UI movie resources and their instantiation: the check of a resource
// (outside input: every table, name, character, frame and command is
// bounded before the player reads it), the player's definition view of
// it, the movie player's construction with its host and default
// companions, and the emptying of a UI movie handle.
#pragma once

#include <cstdint>
#include <string>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kInstantiateMovieAddress = 0x82177300;
// Instance slots a sprite may have (each display object's table holds
// three arrays of that many words).
inline constexpr uint32_t kMaxInstanceSlots = 0x10000;

// The reason a resource of `size` bytes at `resource` is refused, with the
// offset it concerns; empty when it is sound.
struct MovieResourceProblem {
  std::string reason;
  uint64_t offset = 0;
};
MovieResourceProblem CheckMovieResource(uint32_t resource, uint64_t size);
// 1 when the resource's bytes (those the heap holds from it) pass the
// check: signature, format stamp, the playable flag and every table; else
// 0, logged "[ui] movie resource refused: <reason> at +<offset>".
uint8_t ValidateMovieResource(uint32_t resource);
// The extent the last accepted check of the resource covered (0: none).
uint64_t CheckedMovieExtent(uint32_t resource);

// Empties the handle (the default image table kept); also named
// ClearMovieSlot.
void ResetUiMovieHandle(uint32_t handle);
// 1 with a running movie in the handle, 0 with the handle empty.
uint32_t InstantiateMovie(uint32_t handle, uint32_t resource, uint32_t image_table, uint32_t unused, uint32_t drawer,
                          uint32_t sound_hook, uint32_t renderer);
void ConstructMovieInstance(uint32_t player, uint32_t host, uint32_t resource, uint32_t renderer, uint32_t sound_hook,
                            uint32_t script_context, uint32_t drawer, int32_t frame_period, uint32_t focus_follows);
void InitMovieDefinitionView(uint32_t view);
void AttachMovieDefinition(uint32_t player, uint32_t resource);
void BindMovieDefinitionView(uint32_t view, uint32_t resource);
void SetPlayerScriptContext(uint32_t player, uint32_t context);

// The default companions' deleting destructors and attach operation (slot
// 1).
uint32_t DeleteMovieCompanion(uint32_t object, uint32_t flags);
void AttachMovieCompanion(uint32_t object, uint32_t player);

void RegisterMovieResourceRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
