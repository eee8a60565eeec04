// The sound system's globals and the image data it reads.
#pragma once

#include <cstdint>

#include "game/support/data_area.h"

namespace game {

// The sound system's own data block and image data block (blocks 60 and 61
// of the own data area, and image data block 23, are the game audio's).
inline constexpr uint32_t kSoundDataBlock = OwnDataBlock(60);
inline constexpr uint32_t kAudioControlDataBlock = OwnDataBlock(61);
inline constexpr uint32_t kSoundImageData = ImageDataBlock(23);

// Globals: the owning pointers to the one SoundEngineObject and the one
// CueManager (0 while the sound system is not started).
inline constexpr uint32_t kSoundEnginePointer = kSoundDataBlock + 0x000;
inline constexpr uint32_t kCueManagerPointer = kSoundDataBlock + 0x004;
// The sound system's own random seed (Rand15).
inline constexpr uint32_t kSoundRandomSeed = kSoundDataBlock + 0x008;
// The parsed SoundConfig (6,916 bytes), the 96 SoundGroups (24 bytes each)
// and the 32 effect slot links.
inline constexpr uint32_t kSoundConfigAddress = kSoundDataBlock + 0x2000;
inline constexpr uint32_t kSoundGroupTable = kSoundDataBlock + 0x4000;
inline constexpr uint32_t kEffectSlotLinks = kSoundDataBlock + 0x4A00;

// Image data (floats unless said otherwise).
// The full level (upper clamp of every level) and the floor level (lower
// clamp, the level of new speaker maps and send levels).
inline constexpr uint32_t kSoundFullLevel = kSoundImageData + 0x000;
inline constexpr uint32_t kSoundFloorLevel = kSoundImageData + 0x004;
// Pitch values are cents: the scale turns them into the octaves the audio
// library takes, clamped to the two bounds (octaves).
inline constexpr uint32_t kSoundPitchScale = kSoundImageData + 0x008;
inline constexpr uint32_t kSoundPitchLowest = kSoundImageData + 0x00C;
inline constexpr uint32_t kSoundPitchHighest = kSoundImageData + 0x010;
// The cue manager's level per unit of volume below full volume (decibels)
// and the level that stands for silence before the configuration sets one.
inline constexpr uint32_t kCueLevelScale = kSoundImageData + 0x014;
inline constexpr uint32_t kDefaultSilenceLevel = kSoundImageData + 0x018;
// The audio library's configuration block (16 bytes, handed over at start).
inline constexpr uint32_t kAudioConfigurationBlock = kSoundImageData + 0x020;
// The effect descriptor table: 48-byte descriptors of the audio library's
// effect, by effect index.
inline constexpr uint32_t kEffectDescriptorTable = kSoundImageData + 0x040;
inline constexpr uint32_t kEffectDescriptorSize = 48;
inline constexpr int32_t kEffectDescriptorCount = 8;
// Level arithmetic: levels are decibels (gain = base ^ (scale x level), the
// base a double; level = gain-to-level scale x log10 gain) and pitches cents
// (pitch = second scale x (first scale x ln ratio)).
inline constexpr uint32_t kLevelToGainBase = kEffectDescriptorTable + kEffectDescriptorSize * kEffectDescriptorCount;
inline constexpr uint32_t kLevelToGainScale = kLevelToGainBase + 8;
inline constexpr uint32_t kGainToLevelScale = kLevelToGainBase + 12;
inline constexpr uint32_t kPitchRatioScaleA = kLevelToGainBase + 16;
inline constexpr uint32_t kPitchRatioScaleB = kLevelToGainBase + 20;
inline constexpr uint32_t kSoundImageDataEnd = kLevelToGainBase + 24;

// Stands in for the image data above.
void WriteSoundImageData();

}  // namespace game
