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
// The owning pointer to the one SoundEnvironment (0 while there is none).
inline constexpr uint32_t kSoundEnvironmentPointer = kSoundDataBlock + 0x00C;
// The stream engine's directory receiver (a static object that
// GetStreamOffset is given and does not read).
inline constexpr uint32_t kStreamDirectoryReceiver = kSoundDataBlock + 0x010;
// The stream status record: 14 words; word 5 the reduced phase, word 11
// the byte position, word 13 the stream's length in position units.
inline constexpr uint32_t kStreamStatusWords = 14;
inline constexpr uint32_t kStreamReducedPhaseWord = 5;
inline constexpr uint32_t kStreamBytePositionWord = 11;
inline constexpr uint32_t kStreamLengthWord = 13;
// The cue ramp table: 192 CueRamps, all zero at program start.
inline constexpr uint32_t kCueRampTableAddress = kSoundDataBlock + 0x1000;
// The speaker layout that flat panning uses while no environment exists (a
// SoundEnvironment of which only the speakers and sectors are set).
inline constexpr uint32_t kFallbackSpeakerEnvironment = kSoundDataBlock + 0x5000;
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
// Float constants of the start values, fades, ramps and 3D cues: zero, one
// and minus one.
inline constexpr uint32_t kSoundZero = kLevelToGainBase + 24;
inline constexpr uint32_t kSoundOne = kSoundZero + 4;
inline constexpr uint32_t kSoundMinusOne = kSoundZero + 8;
// The 3D environment's defaults: the largest Doppler ratio (its reciprocal
// the smallest), the Doppler coefficient per world unit of speed, the offset
// added to every zone's send level, the factor that turns the listener-space
// azimuth into the panner's clockwise angle, the default maximum distance,
// the four non-zero reserved floats of a default preset, and the default
// zone table (ten zone descriptions of six floats: distance, distance level,
// send level, low-frequency level, carried value, audibility).
inline constexpr uint32_t kDefaultMaxDopplerRatio = kSoundZero + 12;
inline constexpr uint32_t kDopplerCoefficient = kDefaultMaxDopplerRatio + 4;
inline constexpr uint32_t kEnvironmentSendOffset = kDefaultMaxDopplerRatio + 8;
inline constexpr uint32_t kPanAngleFactor = kDefaultMaxDopplerRatio + 12;
inline constexpr uint32_t kDefaultMaxDistance = kDefaultMaxDopplerRatio + 16;
inline constexpr uint32_t kDefaultPresetReserved = kDefaultMaxDopplerRatio + 20;
inline constexpr uint32_t kDefaultZoneTable = kDefaultPresetReserved + 16;
inline constexpr uint32_t kZoneDescriptionSize = 24;
// Speaker layout and panning: the default angles of the front-left,
// front-right, surround-left and surround-right speakers (radians, wrapped
// at use), the reference fraction of a sector, the spread angle constant and
// the two guard bounds of WrapSoundAngle.
inline constexpr uint32_t kDefaultSpeakerAngles = kDefaultZoneTable + 10 * kZoneDescriptionSize;
inline constexpr uint32_t kSectorReferenceFraction = kDefaultSpeakerAngles + 16;
inline constexpr uint32_t kSpreadAngle = kSectorReferenceFraction + 4;
inline constexpr uint32_t kAngleUpperGuard = kSectorReferenceFraction + 8;
inline constexpr uint32_t kAngleLowerGuard = kSectorReferenceFraction + 12;
inline constexpr uint32_t kSoundImageDataEnd = kSectorReferenceFraction + 16;

// Stands in for the image data above.
void WriteSoundImageData();

}  // namespace game
