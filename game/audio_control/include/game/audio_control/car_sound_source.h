// The race audio's sound sources: one CarSoundSource per car with two sets
// of 32 voice slots (set 0 the car's own sound set, set 1 the shared race
// set), the voice slot record and the 128-point sound curve; and the small
// voice-slot operations the sources build on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/support/guest.h"

namespace game {

inline constexpr int32_t kVoiceSetCount = 2;
inline constexpr int32_t kVoiceSlotsPerSet = 32;

// Slot states.
inline constexpr int32_t kVoiceSlotFree = 0;
inline constexpr int32_t kVoiceSlotFlat = 1;        // a flat (non-positioned) cue
inline constexpr int32_t kVoiceSlotPositioned = 2;  // a positioned cue

struct VoiceSlot {
  be<int32_t> freeMilliseconds;  // counted while free; 0 when a voice starts
  be<int32_t> state;
  be<uint32_t> instance;  // the play id of the slot's cue
  be<float> position[3];
  be<uint32_t> pitchCurve;   // SoundCurve of the slot's definition
  be<uint32_t> volumeCurve;  // SoundCurve of the slot's definition
};
static_assert(sizeof(VoiceSlot) == 32);
static_assert(offsetof(VoiceSlot, state) == 4);
static_assert(offsetof(VoiceSlot, instance) == 8);
static_assert(offsetof(VoiceSlot, pitchCurve) == 24);

// A curve of 128 points; point i stands for the input 10 * i.
inline constexpr int32_t kSoundCurvePoints = 128;
struct SoundCurve {
  be<float> points[kSoundCurvePoints];
};
static_assert(sizeof(SoundCurve) == 512);

struct CarSoundSource {
  be<uint32_t> car;
  be<int32_t> tableRow;
  be<int32_t> carKind;
  be<int32_t> viewCode;
  be<int32_t> loadSamples[8];
  be<int32_t> load;
  be<int32_t> load2;
  be<int32_t> gear;
  be<int32_t> revSamples[4];
  be<int32_t> revInput;
  be<int32_t> speedValue;
  be<int32_t> wheelCueA[4];
  be<int32_t> wheelCueB[4];
  be<int32_t> wheelSurface[4];
  be<float> wheelWeight[4];
  be<float> layerMix;
  be<int32_t> sectionIndex;
  be<float> position[3];
  be<float> enginePosition[3];
  be<float> listenerDistance;
  be<float> sourceLevel;
  be<int32_t> frameWord;
  be<int16_t> scriptPick;
  uint8_t pad194[2];
  be<int32_t> clearedWord;
  be<int32_t> pauseState;
  be<int32_t> muteState;
  be<int32_t> eventFrames;
  be<float> revScale;
  be<float> dropValue;
  be<float> dropLevel;
  be<int32_t> engineLayout;
  be<int32_t> stateFrames;
  be<int32_t> shiftDip;
  be<float> sideAngle;
  be<int32_t> side;
  be<float> proximity;
  be<int32_t> impactHold2;
  be<int32_t> impactHold;
  be<int32_t> eventFired;
  be<int32_t> gaugeCount;
  be<int32_t> state;
  VoiceSlot voices[kVoiceSetCount * kVoiceSlotsPerSet];  // set 0's slots, then set 1's
  be<int32_t> previousGear;
  be<int32_t> previousLoad;
  be<int32_t> previousViewCode;
  be<float> previousPosition[3];
};
static_assert(offsetof(CarSoundSource, tableRow) == 4);
static_assert(offsetof(CarSoundSource, load) == 48);
static_assert(offsetof(CarSoundSource, gear) == 56);
static_assert(offsetof(CarSoundSource, revSamples) == 60);
static_assert(offsetof(CarSoundSource, revInput) == 76);
static_assert(offsetof(CarSoundSource, wheelCueB) == 100);
static_assert(offsetof(CarSoundSource, sectionIndex) == 152);
static_assert(offsetof(CarSoundSource, position) == 156);
static_assert(offsetof(CarSoundSource, listenerDistance) == 180);
static_assert(offsetof(CarSoundSource, sourceLevel) == 184);
static_assert(offsetof(CarSoundSource, pauseState) == 200);
static_assert(offsetof(CarSoundSource, revScale) == 212);
static_assert(offsetof(CarSoundSource, engineLayout) == 224);
static_assert(offsetof(CarSoundSource, shiftDip) == 232);
static_assert(offsetof(CarSoundSource, proximity) == 244);
static_assert(offsetof(CarSoundSource, impactHold2) == 248);
static_assert(offsetof(CarSoundSource, previousViewCode) == 2324);
static_assert(offsetof(CarSoundSource, scriptPick) == 192);
static_assert(offsetof(CarSoundSource, state) == 264);
static_assert(offsetof(CarSoundSource, voices) == 268);
static_assert(offsetof(CarSoundSource, previousGear) == 2316);
static_assert(sizeof(CarSoundSource) == 2340);

// The address of slot `slot` of set `set` of a source.
inline constexpr uint32_t VoiceSlotAddress(uint32_t source, int32_t set, int32_t slot) {
  return source + uint32_t(offsetof(CarSoundSource, voices)) +
         uint32_t(sizeof(VoiceSlot)) * uint32_t(set * kVoiceSlotsPerSet + slot);
}

// Starts a flat cue in a free slot (StartVoice to the voice helpers): 1 when
// it started (state 1), 0 when the slot is busy (nothing played), else the
// play call's status (the slot stays free).
int32_t StartSourceVoice2D(uint32_t source, int32_t bank_id, int32_t cue_index, float level, float aux, int32_t parameter_c,
                           int32_t set, int32_t slot);
// Stops the slot's cue (flat or positioned) and frees the slot (StopVoice to
// the voice helpers): 1; a free slot gives 0.
int32_t StopSourceVoice(uint32_t source, int32_t set, int32_t slot);
// The curve at input `x`, linear between its points; below 0 point 0, from
// 1270 on point 127 (SampleEngineTable elsewhere).
float EvaluateSoundCurve(int32_t x, uint32_t curve);

}  // namespace game
