// The sound sets of the race audio: a definition list (SoundDefList of
// SoundDef records; the "sound bank descriptor") and its set table
// (SoundSetTable, the "SoundBankEntry"), whose entries hold two 128-point
// curves per definition built from the definition's control points; the
// control-point spline they are read from; the listener record; and the
// mute setter of a source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/audio_control/car_sound_source.h"
#include "game/support/data_area.h"
#include "game/support/guest.h"

namespace game {

// The listener record handed to the positioned-cue calls
// (SoundListenerRecord elsewhere).
struct ListenerBlock {
  be<float> position[3];
  be<float> velocity[3];
  be<float> front[3];
  be<float> top[3];
};
static_assert(sizeof(ListenerBlock) == 48);

inline constexpr int32_t kControlPoints = 10;

struct SoundDef {
  be<int32_t> soundId;
  be<int32_t> kind;
  be<int32_t> levelPercent;
  uint8_t unused12[12];
  be<int32_t> lower;
  be<int32_t> upper;
  be<int32_t> pitchPointsIn[kControlPoints];    // curve B's x values
  be<int32_t> pitchPointsOut[kControlPoints];   // curve B's y values
  be<int32_t> volumePointsIn[kControlPoints];   // curve A's x values
  be<int32_t> volumePointsOut[kControlPoints];  // curve A's y values
  be<int32_t> retriggerDelay;
  be<int32_t> curveBySpeed;  // the free-listener voices skip a definition with non-zero here
  uint8_t unused200[4];
  be<int32_t> pitchBase;
  be<int32_t> cueIndex;
  uint8_t unused212[12];
};
static_assert(sizeof(SoundDef) == 224);
static_assert(offsetof(SoundDef, pitchPointsIn) == 32);
static_assert(offsetof(SoundDef, volumePointsOut) == 152);
static_assert(offsetof(SoundDef, retriggerDelay) == 192);
static_assert(offsetof(SoundDef, pitchBase) == 204);
static_assert(offsetof(SoundDef, cueIndex) == 208);

// A definition list: the count, 12 bytes, then the definitions.
struct SoundDefList {
  be<int32_t> count;
  uint8_t unused4[12];
};
inline constexpr uint32_t kSoundDefListHead = 16;
inline constexpr int32_t kSoundSetDefinitions = 32;  // a list keeps its first 32
inline constexpr uint32_t SoundDefAddress(uint32_t list, int32_t k) {
  return list + kSoundDefListHead + uint32_t(sizeof(SoundDef)) * uint32_t(k);
}

// A set table entry per definition: bytes 24 and 28 hold the pitch (B) and
// volume (A) curves.
struct SoundSetEntry {
  uint8_t unused0[24];
  be<uint32_t> pitchCurve;
  be<uint32_t> volumeCurve;
};
struct SoundSetTable {
  be<uint32_t> list;  // the SoundDefList
  SoundSetEntry entries[kSoundSetDefinitions];
};
static_assert(sizeof(SoundSetTable) == 1028);

// The curves' constants (our values): the volume curve's control outputs
// are percent (x 0.01 gives the level factor), the pitch curve's are the
// pitch offset as given.
inline constexpr float kVolumeCurveScale = 0.01f;
inline constexpr float kPitchCurveOffset = 0.0f;

// The course bank's forced records 0 to 12: cue 521 and these cue indices.
inline constexpr int32_t kCourseBankSound = 521;
inline constexpr int32_t kCourseBankForced = 13;
inline constexpr int32_t kCourseBankCues[kCourseBankForced] = {12, 0, 1, 86, 87, 84, 85, 97, 97, 97, 97, 12, 11};

// The control-point scratch: the ten x values of the curve being
// evaluated, then its ten y values (floats).
inline constexpr uint32_t kControlPointScratch = kAudioControlDataBlock + 0x400;

// The 8-times interpolation of the scratch's two arrays at `position`
// (eighths of a control point; indices clamped to 0..9): x into out_a, y
// into out_b (SampleSplinePoint elsewhere).
void InterpolateControlPoints(int32_t position, uint32_t out_a, uint32_t out_b);
// The curve of the ten control points (xs, ys: guest int32 arrays) at x;
// x at or before the first sample gives its y, at or past the last its y
// (EvaluateControlSpline elsewhere; `owner` unused).
float EvaluateEngineCurve(uint32_t owner, int32_t x, uint32_t xs, uint32_t ys);
// Builds the table's curves for every definition of `list` (the first 32):
// entry k's pitch and volume curves, the definition's cueIndex cleared;
// with `is_course` records 0 to 12 (those the list holds) then carry the
// course bank's cues (BuildSoundSetCurves elsewhere). Curves whose
// allocation fails stay 0.
void BuildSoundBankEntry(uint32_t table, int32_t is_course, uint32_t list);
// Frees the curves of every definition of the table's list (pitch, then
// volume) and clears the references.
void FreeSoundSetCurves(uint32_t table);
// Sets the source's muteState to `muted` (0 or 1), except that 0 on a
// muted source (1) gives 2, leaving the mute. The value written.
int32_t SetSourceMute(uint32_t source, int32_t muted);
// From `base` (race audio +308): 75 words 0, 75 words 0, 75 floats 0.0,
// then the word at base + 900 set to 0.
void ClearRaceCueArrays(uint32_t base);

}  // namespace game
