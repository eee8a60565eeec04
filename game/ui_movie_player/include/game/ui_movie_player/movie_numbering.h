// The one numbering of the movie player and the movies it plays: frame
// command codes (which are also the transform kinds of the records that
// carry a transform), character kinds and group item kinds. The handler
// tables of the player are indexed by these values; movie writers use the
// same header.
#pragma once

#include <cstdint>
#include <iterator>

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
  // Transform records: 12 a transform record (+8 matrix index, +12 colour
  // index), 13 a matrix record (+12 matrix index, identity colour). Both 16
  // bytes. In a frame stream code 13 is the frame's action: +4 the offset
  // of an action block the update pass queues for the frame.
  kTransformRecord = 12,
  kMatrixRecord = 13,
  kFrameAction = 13,
  kFrameCodeCount = 14,
};

// The size of each frame command (0: no command).
inline constexpr uint32_t kFrameCommandSizes[kFrameCodeCount] = {4, 16, 20, 24, 8, 8, 8, 16, 4, 4, 4, 4, 0, 16};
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

// Opcodes of action blocks (ScriptOpcodeTable indices; 0 ends a block).
// Operands follow each opcode word, big-endian.
enum ScriptOpcode : uint32_t {
  kOpEnd = 0,
  kOpPlay = 1,
  kOpStop = 2,
  kOpNextFrame = 3,
  kOpPrevFrame = 4,
  kOpNop = 5,  // 5 to 8
  kOpGotoFrame = 9,          // u32 frame
  kOpGotoLabel = 10,         // u32 label index
  kOpSetTargetPath = 11,     // u32 count, count x s32 (-2 parent, -1 root, else an id)
  kOpJump = 12,              // s32 distance from behind the operand
  kOpSetTargetFromScript = 13,
  kOpTakeTargetA = 14,
  kOpTakeTargetB = 15,
  kOpScriptWord = 16,        // u32
  kOpPush = 17,              // u32 payload length, then {u32 type, value}...
  kOpGetTime = 18,
  kOpScriptFlagTrue = 19,
  kOpScriptFlagFalse = 20,
  kOpIf = 21,                // s32 distance
  kOpContinueAt = 22,        // 22 to 25: script slots 56, 57, 62, 64
  kOpContinueOrStopTrue = 26,
  kOpContinueOrStopFalse = 27,
  kOpDefineFunction = 28,    // name, n, n parameters, body length, body
  kOpDefineFunctionEx = 29,  // name, n, two extra words, n parameters, body length, body
  kOpGotoFrameFromScript = 30,  // mode, and for modes 2 and 3 a bias
  kOpHostCommand = 31,       // u32 index in name table 5
  kOpHostCommandData = 32,   // u32 length, bytes
  kOpRequestFocusGroup = 33, // s32 group index
  kOpForwardToScript = 34,   // 34 to 82: the script slots of kForwardedScriptSlots in order
  kScriptOpcodeCount = 83,
};

// The script context slots the forwarding opcodes call, in opcode order.
inline constexpr uint32_t kForwardedScriptSlots[] = {
    6,  7,  8,  21, 22, 23, 24, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 52, 53, 54, 55, 58, 59, 60, 66, 67, 68, 69, 70, 71, 73, 74, 75, 76,
};
static_assert(std::size(kForwardedScriptSlots) == 49);
static_assert(kOpForwardToScript + std::size(kForwardedScriptSlots) == kScriptOpcodeCount);

// The slots the four continue-at opcodes call.
inline constexpr uint32_t kContinueAtSlots[] = {56, 57, 62, 64};

// Push value types.
enum PushType : uint32_t {
  kPushWord = 0,
  kPushFloat = 1,
  kPushNullValue = 2,
  kPushUndefinedValue = 3,
  kPushRegisterWord = 4,
  kPushTruth = 5,
  kPushDouble = 6,
  kPushInteger = 7,
};

}  // namespace game
