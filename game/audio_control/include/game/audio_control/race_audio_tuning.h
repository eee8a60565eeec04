// The race audio's tuning constants (their values are ours, chosen by
// role so that the folder's races sound like cars), the cue tables the
// listened car's cues read, and the car and race-state words the race audio
// reads.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_state.h"

namespace game {

// Cleared and unit values (the low and the high constant).
inline constexpr float kAudioLow = 0.0f;
inline constexpr float kAudioHigh = 1.0f;

// Every one-shot and course voice cue is a cue of the race's one-shot bank.
inline constexpr int32_t kRaceCueBank = 521;

// Positioned voices farther than this from the listener (FarDistance, world
// units) only get their pitch refreshed.
inline constexpr float kFarDistance = 400.0f;
// A course voice at or below this level is stopped (SilenceLevel).
inline constexpr float kSilenceLevel = 0.02f;
// Course voice level factors in close races (CourseSoundScaleMid,
// CourseSoundScaleHigh).
inline constexpr float kCourseSoundScaleMid = 1.25f;
inline constexpr float kCourseSoundScaleHigh = 1.5f;
// The course voices' second value: left and right of the base
// (SecondValueOffset14, SecondValueOffset15).
inline constexpr float kSecondValueOffset14 = -0.5f;
inline constexpr float kSecondValueOffset15 = 0.5f;
// A zone byte in percent to a level (ZoneByteScale).
inline constexpr float kZoneByteScale = 0.01f;
// The contact angle's fold into -a quarter turn .. a quarter turn (FoldUpper,
// FoldLower, FoldUpperMirror, FoldLowerMirror) and its pan: the folded
// angle over a quarter turn (PanScaleA), halved (PanScaleB), doubled back
// (PanScaleC), so -1 .. 1.
inline constexpr float kFoldUpper = 1.5707964f;
inline constexpr float kFoldLower = -1.5707964f;
inline constexpr float kFoldUpperMirror = 3.1415927f;
inline constexpr float kFoldLowerMirror = -3.1415927f;
inline constexpr float kPanScaleA = 0.63661975f;
inline constexpr float kPanScaleB = 0.5f;
inline constexpr float kPanScaleC = 2.0f;
// Added to the contact strength for the contact cue's volume (StrengthOffset).
inline constexpr float kStrengthOffset = 0.25f;
// The event point to audio units (EventPointScale).
inline constexpr float kEventPointScale = 1.0f;
// Sound group levels at race start when the race asks for them (the start
// level) and level B of group 0 then.
inline constexpr float kRaceStartGroupLevel = 0.0f;
inline constexpr float kRaceStartLevelB = 0.0f;
// The same after the race, when its banks are unloaded.
inline constexpr float kRaceEndGroupLevel = 0.0f;
inline constexpr float kRaceEndLevelB = 0.0f;

// The course voice and contact argument tables are image data
// (sound_facade.h).

// The listener object's view cut word (non-zero in a frame whose view jumped).
inline constexpr uint32_t kListenerViewCutWord = 328;

// The race-state fields the race audio reads, by their place in the
// RaceState record (RaceStateWord reads 0 without a race state): the race
// kind, the preset run, the race clock (negative in the countdown), the race
// progress (1 while racing), the first player's laps and place (the course
// voices' close-race levels), the HUD set-up's switch word (the start level).
inline constexpr uint32_t kRaceStateKindWord = offsetof(RaceState, header.raceKind);
inline constexpr uint32_t kRaceStateFlagsWord = offsetof(RaceState, presetRun);
inline constexpr uint32_t kRaceStateStartCount = offsetof(RaceState, raceClock);
inline constexpr uint32_t kRaceStateRunningWord = offsetof(RaceState, raceProgress);
inline constexpr uint32_t kRaceStatePlayerLaps = offsetof(RaceState, players[0].laps);
inline constexpr uint32_t kRaceStatePlayerPlace = offsetof(RaceState, players[0].place);
inline constexpr uint32_t kRaceStateStartLevelWord = offsetof(RaceState, hudSetupWords[6]);
int32_t RaceStateWord(uint32_t offset);

// A float to a 32-bit integer, truncating toward zero; saturating at the
// limits, not-a-number the smallest.
inline int32_t TruncateToInt(float x) {
  if (std::isnan(x)) return INT32_MIN;
  if (x >= 2147483647.0f) return INT32_MAX;
  if (x < -2147483648.0f) return INT32_MIN;
  return int32_t(x);
}

// The voice sets' gain rule (values ours): percent to gain (K_pct), the
// least gain a definition is shaped at (K_gate; the image shares it with
// K_pos, whose value of ours, 1.0, would let only full gains sound), the
// start and keep levels (K_start, K_keep), the volume curve's clamp
// (K_volMax), the course-side pan offset (K_side), kind 11's scales
// (K_feature, K_sideFeature), kind 20's thresholds (K_drop, K_rise,
// K_dropMin) and kind 21's slope and base (the same two constants).
inline constexpr float kPercentGain = 0.01f;
inline constexpr float kGainGate = 0.001f;
inline constexpr float kVoiceStartLevel = 0.01f;
inline constexpr float kVoiceKeepLevel = 0.005f;
inline constexpr float kVolumeCurveMax = 1.0f;
inline constexpr float kSidePan = 0.5f;
inline constexpr float kFeatureScale = 0.01f;
inline constexpr float kSideFeatureScale = 0.01f;
inline constexpr float kDropThreshold = 0.3f;
inline constexpr float kRiseThreshold = 0.1f;
inline constexpr float kDropMinimum = 0.2f;
inline constexpr int32_t kVoiceStepMilliseconds = 17;


// The source update's scales (values ours): the car's control levels (0..1)
// onto 0..127 (LoadScale), its speed onto the speed value (SpeedScale), the
// blended rev profile pair onto rev units (BlendScale: the mean of the
// three-weighted pair); the proximity factor rises inside NearDistance
// (world units) by the slopes per unit (NearSlopeA, NearSlopeB with the
// zone factor ZoneSlopeScale; ViewSlopeOne, ViewSlopeZero, ViewSlopeZeroB,
// ViewSlopeThreeSix for the listened car); level B of group 0 less
// GroupLevelOffset; the ducking height (DuckThreshold).
inline constexpr float kLoadScale = 127.0f;
inline constexpr float kSpeedScale = 3.6f;
inline constexpr float kBlendScale = 0.33333334f;
inline constexpr float kNearDistance = 40.0f;
inline constexpr float kNearSlopeA = 0.0125f;
inline constexpr float kNearSlopeB = 0.0125f;
inline constexpr float kZoneSlopeScale = 1.0f;
inline constexpr float kViewSlopeOne = 0.005f;
inline constexpr float kViewSlopeZero = 0.0025f;
inline constexpr float kViewSlopeZeroB = 0.0025f;
inline constexpr float kViewSlopeThreeSix = 0.005f;
inline constexpr float kGroupLevelOffset = 0.0f;
inline constexpr float kDuckThreshold = 0.5f;
// Half the sum of two wheel positions, in audio units (K_mid).
inline constexpr float kWheelMidpoint = 0.5f;

// Listener object words: position, heading, view word, course distance.
inline constexpr uint32_t kListenerPosition = 112;
inline constexpr uint32_t kListenerHeading = 132;
inline constexpr uint32_t kListenerCourseDistance = 452;

}  // namespace game

namespace game {

// The car event voices (values ours). A wheel's weight: the base
// (K_weightBase, the same constant as K_dropMin) moved by the car's two
// load-balance values times WheelWeightScale (K_weight); the network
// opponent's fixed weight (K_weightFixed).
inline constexpr float kWheelWeightScale = 0.2f;
inline constexpr float kWheelWeightBase = kDropMinimum;
inline constexpr float kWheelWeightFixed = 0.25f;
// A gauge counts as full at this value (K_gauge).
inline constexpr float kGaugeFull = 1.0f;
// The course side is heard in full within 5 units of the car and fades out
// linearly by 20 (squared distances K_inner, K_outer; K_fade the slope).
inline constexpr float kSideInner = 25.0f;
inline constexpr float kSideOuter = 400.0f;
inline constexpr float kSideFade = 1.0f / (kSideOuter - kSideInner);
// A course-relative angle to a pan of -1 .. 1 (K_angle, also K_imp3).
inline constexpr float kSideAngleScale = 0.31830987f;
// The impact angle's fold (K_fold1 .. K_fold4) into -a quarter turn .. a
// quarter turn and its scales (K_imp1, K_imp2); the level's base (K_impBase,
// the same constant as K_drop).
inline constexpr float kImpactFold1 = kFoldUpper;
inline constexpr float kImpactFold2 = kFoldLower;
inline constexpr float kImpactFold3 = kFoldLowerMirror;
inline constexpr float kImpactFold4 = kFoldUpperMirror;
inline constexpr float kImpactScale1 = kPanScaleA;
inline constexpr float kImpactScale2 = kPanScaleC;
inline constexpr float kImpactScale3 = kSideAngleScale;
inline constexpr float kImpactLevelBase = kDropThreshold;

// The wheels' surface cues by surface code (the two surface cue tables):
// A the rolling layer (84 stands for the wheel's own 87 - w), B the second
// layer (97 the quiet one). Code 4 is the surface whose front and rear
// wheels also fire one-shots 91 and 92. The tables cover the surface codes
// that course data hold (0 to 11); code 10, loose ground, sounds as code 3.
inline constexpr int32_t kSurfaceCodes = 12;
inline constexpr int32_t kSurfaceCuesA[kSurfaceCodes] = {84, 84, 88, 89, 90, 84, 84, 84, 84, 84, 89, 84};
inline constexpr int32_t kSurfaceCuesB[kSurfaceCodes] = {97, 97, 93, 94, 95, 97, 96, 97, 97, 97, 94, 97};
inline constexpr int32_t kOwnWheelCue = 84;
inline constexpr int32_t kQuietLayerCue = 97;
inline constexpr int32_t kOneShotSurface = 4;
inline constexpr int32_t kNetworkOpponentKind = 0x2002;


}  // namespace game
