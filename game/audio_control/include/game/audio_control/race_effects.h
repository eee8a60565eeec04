// The race effects, the showroom cue sequence and the course ambience
// (race_effects.cpp), with their tables and constants (values ours, chosen
// with the folder's course bank).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "game/race_modes/race_state.h"

namespace game {

// Every race frame while the race runs: the zone cue (cue 111 of the race
// bank while the listening view stands in an ambience zone and the game is
// not paused), then for each of the 74 sound emitters: a current emitter's
// tracked cue fades in (stopped at once while paused), one no longer
// current fades out and stops at level 0; emitter 18 starts cue 123 on
// every frame it is current; emitters 11 and 55 to 73 fire the wave's
// one-shots on their wave frames (15 frames apart, up or down by the race
// state's wave word; the wave repeats every 536 frames while emitter 11 is
// current); any other emitter with a cue starts it at level 0 when the hold
// allows (five frames after the last start). Emitter 0 is left alone in an
// ambience zone. UpdateRaceCues elsewhere.
void UpdateRaceEffectCues(uint32_t effects);
// Outside races, once per menu frame: the rows of the showroom sequence
// whose frame is `frame` start their cue of menu bank 540, 541 or 542 into
// effect entry 0 to 3.
void PlayShowroomCueSequence(uint32_t effects, int32_t frame);
// The course ambience (a CourseAmbienceRecord): the start stores the view,
// the counter 0 and the view's ambience zone (its zone code less 101), and
// takes the listener from the view; the update starts the three cues of
// bank slot 2 when a zone that is a multiple of 3 is entered, else moves
// parameter B of cues 1 and 2 from the zone's start value toward its end
// value a step per frame (on past the end). A zone outside the ambience
// tables plays and moves nothing (logged once). The listener record:
// the view's position, no velocity, its heading's front, top up.
void StartCourseAmbience(uint32_t ambience, uint32_t view);
void UpdateCourseAmbience(uint32_t ambience);
void RefreshAmbienceListener(uint32_t ambience);
// This part never stops the ambience's cues; the race's end step does.
void StopCourseAmbience(uint32_t ambience);

// The listening view's zone code word (0 outside ambience zones, 101 plus
// the zone inside one) and the race state's wave direction word (its last).
inline constexpr uint32_t kListenerZoneCode = 456;
inline constexpr uint32_t kRaceStateWaveWord = offsetof(RaceState, hudSetupWords[7]);

// An effect cue fades in and out over 20 frames (K_fadeIn, K_fadeOut) and
// sounds at most at EffectGain (K_fxGain).
inline constexpr float kEffectFadeIn = 0.05f;
inline constexpr float kEffectFadeOut = 0.05f;
inline constexpr float kEffectGain = 0.8f;

// The emitter cue table: the race bank's cue of each emitter, 134 for none.
// The even ordinary emitters hum one of the course bank's tones 40 to 59,
// the odd ones have none; the wave's emitters (11, 55 to 73) fire the
// tones 60 to 69, rising along the wave.
inline constexpr int32_t kNoEmitterCue = 134;
inline constexpr int32_t kSoundEmitters = 74;
inline constexpr std::array<int32_t, kSoundEmitters> kEmitterCues = [] {
  std::array<int32_t, kSoundEmitters> cues{};
  for (int32_t k = 0; k < kSoundEmitters; ++k) {
    if (k == 11) {
      cues[std::size_t(k)] = 60;
    } else if (k >= 55) {
      cues[std::size_t(k)] = 60 + (k - 54) % 10;
    } else {
      cues[std::size_t(k)] = k % 2 == 0 ? 40 + (k / 2) % 20 : kNoEmitterCue;
    }
  }
  return cues;
}();

// The ambience tables (parameter B of cues 1 and 2 by ambience zone, from
// the zone's start value toward its end value) and the step per frame
// (K_ambStep: the end value is reached after ten seconds).
struct AmbiencePair {
  float start, end;
};
inline constexpr int32_t kAmbienceZones = 6;
inline constexpr AmbiencePair kAmbienceTableA[kAmbienceZones] = {{0.0f, 1.0f}, {0.2f, 0.6f}, {0.5f, 0.1f},
                                                                 {1.0f, 0.0f}, {0.3f, 0.9f}, {0.6f, 0.6f}};
inline constexpr AmbiencePair kAmbienceTableB[kAmbienceZones] = {{1.0f, 0.0f}, {0.4f, 0.8f}, {0.0f, 0.5f},
                                                                 {0.2f, 0.7f}, {0.9f, 0.3f}, {0.5f, 0.5f}};
inline constexpr float kAmbienceStep = 1.0f / 600.0f;

}  // namespace game
