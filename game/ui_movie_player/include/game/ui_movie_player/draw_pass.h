// The draw pass of a movie: the player's draw entry between its renderer's
// begin and end, the walk that re-reads the frame each object executed and
// hands every placed character to its kind's draw routine (text runs and
// group items to the renderer, text fields and buttons to the drawer,
// sprites by recursion), nested movies after their host's characters, and
// the mask state every draw state carries.
#pragma once

#include <cstdint>

namespace rex {
class FunctionTableBuilder;
}

namespace game {

inline constexpr uint32_t kDrawUpdatedDisplayObjectAddress = 0x8217E898;

void DrawMovie(uint32_t player, uint32_t mask_mode, int32_t mask_depth);
void DrawDisplayObject(uint32_t object);
// DrawDisplayObject once the object (through its nested players) was
// updated.
void DrawUpdatedDisplayObject(uint32_t ignored, uint32_t object);
void StampMaskState(uint32_t player, uint32_t draw_state);

// DrawCharacterTable's handlers: (object, placement, transform record or 0).
void DrawSpriteCharacter(uint32_t object, uint32_t placement, uint32_t record);
void DrawButtonCharacter(uint32_t object, uint32_t placement, uint32_t record);
void DrawStaticTextCharacter(uint32_t object, uint32_t placement, uint32_t record);
void DrawTextFieldCharacter(uint32_t object, uint32_t placement, uint32_t record);
void DrawGroupCharacter(uint32_t object, uint32_t placement, uint32_t record);
// GroupItemTable's handlers: (object, item, group matrix, draw state).
void DrawGroupItemFirstKind(uint32_t object, uint32_t item, uint32_t group_matrix, uint32_t state);
void DrawGroupItemSecondKind(uint32_t object, uint32_t item, uint32_t group_matrix, uint32_t state);

void RegisterDrawPassRoutines(rex::FunctionTableBuilder& builder);

}  // namespace game
