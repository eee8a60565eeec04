// The one numbering of the movie player and the movies it plays: frame
// command codes (which are also the transform kinds of the records that
// carry a transform), character kinds and group item kinds. The handler
// tables of the player are indexed by these values; movie writers use the
// same header.
#pragma once

#include <cstdint>

namespace game {

// Frame command codes and transform kinds (14 entries each).
enum FrameCode : uint32_t {
  kFrameSkip = 0,              // 4 bytes
  kFramePlaceByReference = 1,  // 16: +4 placement record offset, +8 matrix record, +12 colour record
  kFramePlaceMatrix = 2,       // 20: +4 slot, +8 character, +12 name, +16 matrix index
  kFramePlaceMatrixColour = 3, // 24: as 2, +20 colour index
  kFrameRemove = 4,            // 8: +4 slot
  kFrameStartSound = 5,        // 8: +4 character index
  kFrameStopSound = 6,         // 8: +4 character index
  kFrameChildEventAction = 7,  // 16: +4 slot, +8 event slot, +12 action offset
  kFrameBeginMaskA = 8,        // 4 bytes each
  kFrameEndMaskA = 9,
  kFrameBeginMaskB = 10,
  kFrameEndMaskB = 11,
  // Transform records that are no commands: 12 a transform record (+8
  // matrix index, +12 colour index), 13 a matrix record (+12 matrix index,
  // identity colour). Both 16 bytes.
  kTransformRecord = 12,
  kMatrixRecord = 13,
  kFrameCodeCount = 14,
};

// The size of each frame command (0: no command).
inline constexpr uint32_t kFrameCommandSizes[kFrameCodeCount] = {4, 16, 20, 24, 8, 8, 8, 16, 4, 4, 4, 4, 0, 0};
inline constexpr uint32_t kTransformRecordSize = 16;

// Character kinds (6 entries).
enum CharacterKind : uint32_t {
  kCharacterSprite = 0,
  kCharacterButton = 1,
  kCharacterStaticText = 2,
  kCharacterTextField = 3,
  kCharacterGroup = 4,
  kCharacterSound = 5,
  kCharacterKindCount = 6,
};

// Group item kinds (2 entries).
enum GroupItemKind : uint32_t {
  kGroupItemImage = 0,
  kGroupItemOther = 1,
  kGroupItemKindCount = 2,
};

}  // namespace game
