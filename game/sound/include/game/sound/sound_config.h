// The sound configuration: the definitions of the 96 sound groups (64 to 95
// the category groups), the 32 effect slots, the 32 voice-limit classes and
// the silence level, read from the configuration text.
//
// The text's form (keys and values apart from their "="; "/" starts a
// comment; it ends at a line starting with "end"):
//   grpN   = <parent> <level> <pan> <pitch>     sound group N (0-63), also groupN
//   categN = <parent> <level> [fxK]             category N (0-31), also categoryN
//   fxK    = <value> ...                        effect slot K (1-32)
//   voicesN = <limit>                           voice-limit class N (0-31)
//   silence = <level>
// A parent is "root", grpK or categK. Group 0 is the root.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr uint32_t kSoundGroupCount = 96;
inline constexpr uint32_t kCategoryGroupBase = 64;
inline constexpr uint32_t kEffectSlotCount = 32;
inline constexpr uint32_t kEffectSlotValues = 32;
inline constexpr uint32_t kVoiceLimitClassCount = 32;

inline constexpr int32_t kSndGroupRootExpected = int32_t(0x80000003u);
inline constexpr int32_t kSndConfigMalformed = int32_t(0x80000004u);

struct SoundGroupDef {
  be<uint32_t> defined;
  be<int16_t> parent;
  uint8_t pad0[2];
  be<float> level;
  be<float> pan;
  be<int32_t> pitch;
  be<int16_t> effectSlot;
  uint8_t pad1[2];
};
static_assert(sizeof(SoundGroupDef) == 24);

struct EffectSlotDef {
  be<uint32_t> defined;
  be<uint32_t> valueBytes;
  be<uint32_t> values[kEffectSlotValues];
};
static_assert(sizeof(EffectSlotDef) == 136);

struct VoiceLimitClass {
  be<uint32_t> defined;
  be<int32_t> limit;
};
static_assert(sizeof(VoiceLimitClass) == 8);

struct SoundConfig {
  SoundGroupDef groups[kSoundGroupCount];
  EffectSlotDef effectSlots[kEffectSlotCount];
  VoiceLimitClass classes[kVoiceLimitClassCount];
  be<float> silenceLevel;
};
static_assert(sizeof(SoundConfig) == 6916);

// Reads the configuration text at `text` into the global SoundConfig: 0,
// kSndGroupRootExpected or kSndConfigMalformed.
int32_t ParseSoundConfig(uint32_t text);
uint32_t GetGroupDefTable();
uint32_t GetEffectSlotDefTable();
uint32_t GetVoiceLimitClassTable();
// The scalar settings: the silence level.
uint32_t GetSoundConfigScalars();

}  // namespace game
