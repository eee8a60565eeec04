/*
 * Brings the sounds of the cars up to date once a frame. UpdateRaceAudio reads the listener from
 * its view, steps the mute, applies the nearest-eight rule where it holds, updates the sources and
 * then the effect cues and the ambience. For a source, UpdateCarSoundSource settles the pause
 * state, takes engine values, positions and proximity, and last updates the two voice sets. The
 * listener position is saved at the end, so distances and listener velocity are measured against
 * the frame before. UpdateFreeListenerAudio does a smaller version of this outside races.
 */
#include "game/audio_control/race_audio_frame.h"

#include <spdlog/logger.h>

#include <bit>
#include <cmath>
#include <cstddef>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/free_listener.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_effects.h"
#include "game/audio_control/race_voices.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/audio_control/voice_sets.h"
#include "game/car_classes/published_motion.h"
#include "game/car_dynamics/race_car.h"
#include "game/math/math.h"
#include "game/sound/sound_system.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

constexpr uint32_t kListenedBit = 1;
constexpr uint32_t kSkippedFlags = 0x8001;
constexpr int32_t kNearestSources = 8;
constexpr int32_t kRevProfilePairs = 160;
constexpr int32_t kComputerLoadFloor = 30;
// The listener's front turned by the heading: two floats of our own.
constexpr uint32_t kRotationScratch = kAudioControlDataBlock + 0x480;
// The free-listener voices' velocity (zero): three floats of our own.
constexpr uint32_t kFreeVoiceVelocity = kAudioControlDataBlock + 0x500;
// The engine values the car shown outside races is heard at.
constexpr int32_t kFreeListenerLoad = 60;
constexpr int32_t kFreeListenerRev = 300;

OnceFlag g_no_listener_note;

int32_t Clamp127(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }


// A listener record from its view object: position, velocity (zero when
// asked), front turned by the heading, top up.
void TakeListener(ListenerBlock& l, uint32_t view, bool still, const float* previous) {
  // Velocity is the movement since the last frame, not per second. previous may be null only with
  // still set, as in UpdateFreeListenerAudio, since it is then not read.
  for (uint32_t i = 0; i < 3; ++i) {
    const float p = Load<float>(view + kListenerPosition + 4 * i);
    l.velocity[i] = still ? kAudioLow : p - previous[i];
    l.position[i] = p;
  }
  const float heading = WrapAngleValue(Load<float>(view + kListenerHeading));
  // A vector along z is turned in guest memory because RotateVector2D is given addresses. The
  // scratch is shared, so listeners have to be taken one after the other.
  Store<float>(kRotationScratch, kAudioHigh);     // z
  Store<float>(kRotationScratch + 4, kAudioLow);  // x
  RotateVector2D(std::bit_cast<uint32_t>(heading), kRotationScratch, kRotationScratch + 4);
  const float z = Load<float>(kRotationScratch), x = Load<float>(kRotationScratch + 4);
  l.front[0] = x;
  l.front[1] = kAudioLow;
  l.front[2] = -z;
  l.top[0] = kAudioLow;
  l.top[1] = kAudioHigh;
  l.top[2] = kAudioLow;
}

void AudioPosition(GuestRef<CarSoundSource>& s, uint32_t car) {
  for (uint32_t i = 0; i < 3; ++i) s->position[i] = CarAt(car).position[i] * kPositionScale;
}

// The distance of the audio position to the listener's previous position
// (MathKernelL elsewhere is Distance3).
float ListenerDistance(uint32_t source) {
  return Distance3(source + uint32_t(offsetof(CarSoundSource, position)),
                   RaceAudio() + uint32_t(offsetof(RaceAudioRecord, previousListenerPosition)));
}

// The factor is kAudioHigh from kNearDistance outwards and changes in a straight line closer in:
// 10 units inside with a slope of 0.02 add 0.2. There is no jump at the border.
float Proximity(float d, float slope) {
  if (d >= kNearDistance) return kAudioHigh;
  const float rise = (kNearDistance - d) * slope;
  return kAudioHigh + rise;
}

// A computer car's proximity factor.
float ComputerProximity(GuestRef<CarSoundSource>& s) {
  const float d = s->listenerDistance;
  if (RaceStateWord(kRaceStateRunningWord) == 0 || d >= kNearDistance) return kAudioHigh;
  float slope = kNearSlopeA;
  if (RaceStateWord(kRaceStateFlagsWord) == 0) {
    const float z = float(ZoneByte(RaceAudio(), 2, s->sectionIndex));
    // Zone layer 2 sets the slope here; a byte of 0 leaves the zone factor at kAudioHigh.
    const float zone = kAudioHigh - z * kZoneByteScale;
    const float scaled = kZoneSlopeScale * zone;
    slope = scaled * kNearSlopeB;
  }
  return Proximity(d, slope);
}

// The listened car's proximity factor, by its view.
float ListenedProximity(GuestRef<CarSoundSource>& s) {
  const float d = s->listenerDistance;
  const int32_t v = s->viewCode;
  // View 1 has one slope in any race state, so it is settled before the state is looked at. Of the
  // other views, only 0 gets a slope while racing is false.
  if (v == 1) return Proximity(d, kViewSlopeOne);
  const bool racing = RaceStateWord(kRaceStateFlagsWord) != 0 && RaceStateWord(kRaceStateStartCount) >= 1;
  if (!racing) return v == 0 ? Proximity(d, kViewSlopeZero) : kAudioHigh;
  if (v == 0) return Proximity(d, kViewSlopeZeroB);
  if (v == 3 || v == 6) return Proximity(d, kViewSlopeThreeSix);
  return Proximity(d, kNearSlopeA);
}

// Before the start a computer car's engine follows its rev profile.
void FollowRevProfile(GuestRef<CarSoundSource>& s) {
  // The start count is negative before the start and is used in steps of 50: -20000 gives q 400.
  // From -49 upwards q is 0 or less, and the measured engine values stay.
  const int32_t q = -RaceStateWord(kRaceStateStartCount) / 50;
  if (q <= 0) return;
  const int32_t pick = s->scriptPick;
  if (pick < 0 || pick >= kRevProfiles) return;
  const uint32_t profile = GuestRef<RaceAudioRecord>(RaceAudio())->revProfiles[pick];
  if (profile == 0) return;
  // Time runs up as q falls, three steps to a pair: q 399 gives t 82, pair 27 and r 1. The rev
  // value is then two thirds of pair 27 and one third of pair 28.
  int32_t t = 481 - q;
  if (t < 0) t = 0;
  const int32_t i = t / 3;
  const int32_t r = t - 3 * i;
  // Near the end of the count the pairs past the last are the last.
  const int32_t p = i < kRevProfilePairs ? i : kRevProfilePairs - 1;
  const int32_t p1 = i + 1 < kRevProfilePairs ? i + 1 : kRevProfilePairs - 1;
  const int32_t load = Load<int8_t>(profile + 2 * uint32_t(p) + 1);
  s->load = load < 0 ? 0 : load;
  const int32_t a = Load<int8_t>(profile + 2 * uint32_t(p));
  const int32_t b = Load<int8_t>(profile + 2 * uint32_t(p1));
  const int32_t w = ((3 - r) * a + r * b) * 100;
  const float blended = kBlendScale * float(w);
  const int32_t x = TruncateToInt(blended * float(s->revScale));
  // Replaces the revInput that TakeEngineValues set earlier in the frame, so this step has to come
  // after it.
  s->revInput = x / 10;
}

// The engine values of a running source.
void TakeEngineValues(GuestRef<CarSoundSource>& s, uint32_t car) {
  for (int i = 3; i > 0; --i) s->revSamples[i] = s->revSamples[i - 1];
  s->revSamples[0] = TruncateToInt(CarAt(car).engineSpeedMultiple * float(s->revScale));
  int32_t revs = 0;
  for (const auto& r : s->revSamples) revs += r;
  // The mean of four frames: samples 8000, 4000, 4000 and 4000 give 5000, and revInput becomes
  // 500.
  s->revInput = (revs / 4) / 10;
  for (int i = 7; i > 0; --i) s->loadSamples[i] = s->loadSamples[i - 1];
  s->loadSamples[0] = TruncateToInt(kLoadScale * CarAt(car).controlLevels[0]);
  // The old load weighs 8 sixteenths and each of the eight samples one; the 10 makes up for part
  // of what the integer division cuts off. With all samples at 0 a load of 100 becomes 810 / 16 =
  // 50.
  int32_t loads = 8 * s->load + 10;
  for (const auto& l : s->loadSamples) loads += l;
  s->load = Clamp127(loads / 16);
  s->load2 = Clamp127(TruncateToInt(kLoadScale * CarAt(car).controlLevels[1]));
  s->gear = CarAt(car).gearDisplay;
  // A remote car's speed in the unit of a local one's: its engine and road
  // sound are read at the same speed value for the same speed.
  s->speedValue = TruncateToInt(kSpeedScale * PublishedSpeed(CarAt(car)));
  const int32_t length = GuestRef<RaceAudioRecord>(RaceAudio())->sectionSize;
  // Two units of course distance make one zone, so 801 is zone 400. The limits below keep the
  // index inside the zone layers.
  int32_t zone = TruncateToInt(CarAt(car).tracker.courseDistance) / 2;
  if (zone >= length) zone = length - 1;
  if (zone < 0 && length > 0) zone = 0;  // a negative course distance: the first zone
  s->sectionIndex = zone;
}

// The listened car's frame steps before its distance.
void ListenedCarSteps(uint32_t source, GuestRef<CarSoundSource>& s, uint32_t car) {
  GuestRef<RaceAudioRecord> ra(RaceAudio());
  const int32_t flags = RaceStateWord(kRaceStateFlagsWord);
  const uint32_t view = ra->listenerObject;
  // With the flags word set, the zone follows the listener's view rather than the car. A view
  // distance outside the layers keeps the car's zone.
  if (flags != 0 && view != 0) {
    const int32_t v = TruncateToInt(Load<float>(view + kListenerCourseDistance));
    if (v > 0 && v / 2 < ra->sectionSize) s->sectionIndex = v / 2;
  }
  // A shift up takes 80 percent off the load and a shift down 40, easing by 10 a frame. A load of
  // 100 drops to 20 at first; the lowered load also enters the next frame's smoothing.
  if (s->gear == s->previousGear + 1) {
    s->shiftDip = 80;
  } else if (s->gear == s->previousGear - 1) {
    s->shiftDip = 40;
  }
  if (s->shiftDip > 0) {
    s->load = Clamp127((100 - s->shiftDip) * s->load / 100);
    s->shiftDip = s->shiftDip - 10;
  }
  s->frameWord = 0;
  // The position comes first, because UpdateEnginePosition falls back on it for layouts without a
  // wheel pair.
  AudioPosition(s, car);
  UpdateEnginePosition(source);
  UpdateWheelSurfaces(source);
  UpdateCourseSideVoices(source);
  UpdateCourseZoneVoices(source);
  PlayCarContactCue(source);
  PlayImpactCue(source);
  PlaySpecialStateCue(source);
  PlayCarEventCue(source);
  PlayEventStateCue(source);
  if (flags == 0) PlayGaugeCue(source);
  int32_t duck = 0;
  if (flags == 0 && RaceStateWord(kRaceStateKindWord) != 3) {
    // The width is -15 while the car is high in a jump, or in pulse state 1 or 2 with more than 60
    // event frames. It is sent each frame, so 0 takes it back afterwards.
    const bool airborne = CarAt(car).jumpEvent != 0 && CarAt(car).heightAboveTracker > kDuckThreshold;
    const int32_t event = CarAt(car).pulseStateCopy;
    if (airborne || ((event == 1 || event == 2) && s->eventFrames > 60)) duck = -15;
  }
  // Stream parameter 0 (SndSetStreamParam elsewhere is SndSetStreamFilterWidth).
  SndSetStreamFilterWidth(0, duck);
  const float b = float(ZoneByte(RaceAudio(), 2, s->sectionIndex));
  SndSetGroupLevelB(0, b + SndGetGroupLevel(4) - kGroupLevelOffset);
  // The view code changes only in a frame whose cut word is set; until then the proximity keeps
  // using the old one.
  if (view != 0 && Load<int32_t>(view + kListenerViewCutWord) != 0) {
    s->previousViewCode = s->viewCode;
    s->viewCode = int32_t(Load<uint32_t>(view + kListenerViewWord) & 0xFF);
  }
}

}  // namespace

// UpdateCarAudioStepA elsewhere.
void UpdateEnginePosition(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  const uint32_t car = s->car;
  const int32_t layout = s->engineLayout;
  // Layout 1 puts the engine between wheels 0 and 1, layouts 3 and 4 between wheels 2 and 3. For
  // other layouts it sits at the source's position.
  int32_t first = -1;
  if (layout == 1) first = 0;
  if (layout == 3 || layout == 4) first = 2;
  for (uint32_t i = 0; i < 3; ++i) {
    if (first < 0) {
      s->enginePosition[i] = float(s->position[i]);
    } else {
      const RaceCar& c = CarAt(car);
      const float sum = c.wheelWorldPositions[first][i] + c.wheelWorldPositions[first + 1][i];
      s->enginePosition[i] = kWheelMidpoint * sum * kPositionScale;
    }
  }
}

void UpdateSourcePlayState(uint32_t source) {
  GuestRef<CarSoundSource> s(source);
  const int16_t hold = GuestRef<RaceAudioRecord>(RaceAudio())->muted;
  if ((uint32_t(s->carKind) & kListenedBit) == 0) {
    s->pauseState = hold != 0 ? int32_t(hold) : int32_t(s->muteState);
    return;
  }
  // For the listened car the state leaves 1 by way of 2: when a hold of 1 ends it reads 2 for one
  // frame and then 0. UpdateCarSoundSource uses the 2 to set the source going again.
  if (s->pauseState == 1) {
    s->pauseState = 2;
  } else if (s->pauseState == 2) {
    s->pauseState = 0;
  }
  if (hold != 0) s->pauseState = hold;
}

void UpdateCarSoundSource(uint32_t source, int32_t mode) {
  GuestRef<CarSoundSource> s(source);
  const uint32_t car = s->car;
  // The kind has to equal kSkippedFlags as a whole; a car with just one of its bits is still
  // updated.
  if (car == 0 || CarAt(car).active == 0 || uint32_t(CarAt(car).kind) == kSkippedFlags) return;
  if (CarAt(car).courseSolveHold != 0 || CarAt(car).staleWord != 0) {
    s->muteState = 1;
  } else {
    // After a muted spell muteState is 2 for one frame and then 0, so the end of the mute can be
    // told from normal running.
    s->muteState = s->muteState == 1 ? 2 : 0;
  }
  UpdateSourcePlayState(source);
  // State 2 is a paused source: its engine values and sample histories freeze and go on from the
  // same point afterwards.
  if (s->state != 2) TakeEngineValues(s, car);
  for (int32_t v = 0; v < kVoiceSetCount * kVoiceSlotsPerSet; ++v) {
    for (uint32_t i = 0; i < 3; ++i) s->voices[v].position[i] = CarAt(car).position[i] * kPositionScale;
  }
  if ((uint32_t(s->carKind) & kListenedBit) == 0) {
    AudioPosition(s, car);
    if (s->state != 2) {
      s->frameWord = 0;
      UpdateWheelSurfaces(source);
      PlaySpecialStateCue(source);
      PlayEventStateCue(source);
      UpdateEnginePosition(source);
      s->listenerDistance = ListenerDistance(source);
      s->sourceLevel = ComputerProximity(s);
      FollowRevProfile(s);
    }
    if (s->load < kComputerLoadFloor) s->load = kComputerLoadFloor;
  } else {
    ListenedCarSteps(source, s, car);
    s->listenerDistance = ListenerDistance(source);
    s->sourceLevel = ListenedProximity(s);
  }
  if (s->pauseState == 1) {
    s->state = 2;
  } else if (s->pauseState == 2) {
    for (auto& v : s->voices) v.freeMilliseconds = 0;
    s->state = 1;
  }
  // Bit 0 of mode goes to voice set 0 and bit 1 to set 1; the second arrives as 2, not 1.
  UpdateSourceVoiceSet(source, 0, kVoiceStepMilliseconds, mode & 1);
  UpdateSourceVoiceSet(source, 1, kVoiceStepMilliseconds, mode & 2);
}

// Source 0 is not in the list and is not muted here. Sources 1 to 8 have to exist, so the caller
// first asks for more than eight. The distances are from an earlier frame, as the sources are
// updated afterwards.
void ApplyNearestEightRule(uint32_t audio) {
  GuestRef<RaceAudioRecord> ra(audio);
  const int32_t count = ra->sourceCount < kCarSoundSources ? int32_t(ra->sourceCount) : kCarSoundSources;
  int32_t list[kNearestSources];
  for (int32_t k = 0; k < kNearestSources; ++k) list[k] = k + 1;
  auto distance = [](int32_t i) { return float(GuestRef<CarSoundSource>(CarSoundSourceAddress(i))->listenerDistance); };
  float far = kAudioLow;
  int32_t far_index = 0;
  auto find_farthest = [&] {
    far = kAudioLow;
    far_index = 0;
    for (int32_t k = 0; k < kNearestSources; ++k) {
      if (distance(list[k]) > far) {
        far = distance(list[k]);
        far_index = list[k];
      }
    }
  };
  find_farthest();
  for (int32_t i = kNearestSources + 1; i < count; ++i) {
    // With the farthest entry at 90, a source at 70 or at 90 takes its place and one at 95 does
    // not. If no distance is above kAudioLow, far_index is 0, which no entry holds, so the list
    // stays.
    if (distance(i) > far) continue;
    for (int32_t& entry : list) {
      if (entry == far_index) entry = i;
    }
    find_farthest();
  }
  for (int32_t i = 1; i < count; ++i) {
    bool kept = false;
    for (int32_t entry : list) kept = kept || entry == i;
    SetSourceMute(CarSoundSourceAddress(i), kept ? 0 : 1);
  }
}

void UpdateRaceAudio(uint32_t audio, int32_t request) {
  GuestRef<RaceAudioRecord> ra(audio);
  const uint32_t view = ra->listenerObject;
  if (view != 0) {
    const bool cut = Load<int32_t>(view + kListenerViewCutWord) != 0;
    const float previous[3] = {ra->previousListenerPosition[0], ra->previousListenerPosition[1], ra->previousListenerPosition[2]};
    TakeListener(ra->listener, view, cut, previous);
    const uint32_t second = ra->listenerObject2;
    if (RaceStateWord(kRaceStateKindWord) == 3 && second != 0) TakeListener(ra->listener2, second, true, previous);
  } else if (g_no_listener_note.First()) {
    if (auto* log = CoreLogger()) log->warn("[sound] the race audio has no listener view; its listeners keep their places");
  }
  // The mute is stepped before the sources because UpdateSourcePlayState reads the record's muted
  // word.
  StepRaceMute(audio, int16_t(request & 1));
  const uint32_t setup = ra->raceObject;
  if (setup != 0 && Load<int32_t>(setup + kRaceStateKindWord) == 1 && ra->sourceCount > kNearestSources) {
    ApplyNearestEightRule(audio);
  }
  const int32_t count = ra->sourceCount < kCarSoundSources ? int32_t(ra->sourceCount) : kCarSoundSources;
  for (int32_t i = 0; i < count; ++i) UpdateCarSoundSource(CarSoundSourceAddress(i), 3);
  if (RaceStateWord(kRaceStateRunningWord) == 1) {
    UpdateRaceEffectCues(audio + uint32_t(offsetof(RaceAudioRecord, effects)));
    UpdateAmbienceStream(CarSoundSourceAddress(0));
  }
  ra->frameCounter = ra->frameCounter + 1;
  for (auto& w : ra->frameWords) w = 0;
  // Saved last, since the sources updated above still measure their distance to the old position.
  for (int i = 0; i < 3; ++i) ra->previousListenerPosition[i] = float(ra->listener.position[i]);
}

// ---- Outside races --------------------------------------------------------------------

void UpdateFreeEngineVoices(uint32_t source, float x, float y, float z) {
  GuestRef<CarSoundSource> s(source);
  s->load = kFreeListenerLoad;
  s->revInput = kFreeListenerRev;
  const int32_t row = s->tableRow;
  if (row < 0 || row >= kSharedSoundSet) return;
  const uint32_t list = GuestRef<SoundSetTable>(SoundSetTableAddress(row))->list;
  if (list == 0) return;
  int32_t count = Load<int32_t>(list);
  if (count > kSoundSetDefinitions) count = kSoundSetDefinitions;
  for (uint32_t i = 0; i < 3; ++i) Store<float>(kFreeVoiceVelocity + 4 * i, kAudioLow);
  const uint32_t listener = RaceAudio() + uint32_t(offsetof(RaceAudioRecord, listener));
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t def = SoundDefAddress(list, k);
    GuestRef<SoundDef> d(def);
    if (d->curveBySpeed != 0) continue;
    float aux = 0.0f;
    (void)ComputeSoundDefGain(source, -1, def, k, aux);
    const uint32_t voice = VoiceSlotAddress(source, 0, k);
    GuestRef<VoiceSlot> slot(voice);
    // A definition whose curves were not built stays silent.
    if (slot->volumeCurve == 0 || slot->pitchCurve == 0) continue;
    const float a = EvaluateSoundCurve(kFreeListenerRev, slot->volumeCurve);
    float b = EvaluateSoundCurve(kFreeListenerRev, slot->pitchCurve);
    // The sum wraps as the console's 32-bit arithmetic does.
    const int32_t param = int32_t(uint32_t(int32_t(d->pitchBase)) + uint32_t(TruncateToInt(b)));
    // The pitch sum has already used the curve value as it came; only the factor that goes into
    // level is limited to kAudioLow and kVolumeCurveMax.
    if (b < kVolumeCurveMax || std::isnan(b)) {
      if (b < kAudioLow) b = kAudioLow;
    } else {
      b = kVolumeCurveMax;
    }
    const float level = a * b;
    slot->position[0] = x;
    slot->position[1] = y;
    slot->position[2] = z;
    const uint32_t position = voice + uint32_t(offsetof(VoiceSlot, position));
    // Starting and stopping have thresholds of their own: a free slot starts above
    // kVoiceStartLevel, and a playing one stops below kVoiceKeepLevel and otherwise takes the new
    // values.
    if (slot->state == kVoiceSlotFree && level > kVoiceStartLevel) {
      // A start the sound system refuses is tried again next step.
      if (SndPlayCue3DById(d->soundId, d->cueIndex, level, param, listener, position, kFreeVoiceVelocity,
                           voice + uint32_t(offsetof(VoiceSlot, instance))) == 0) {
        slot->state = kVoiceSlotPositioned;
      }
    } else if (level < kVoiceKeepLevel) {
      if (slot->state == kVoiceSlotPositioned) {
        SndStopCue(slot->instance);
        slot->state = kVoiceSlotFree;
      }
    } else {
      SndUpdatePlayingCue3D(slot->instance, level, param, listener, position, kFreeVoiceVelocity);
    }
  }
}

void UpdateFreeListenerAudio(uint32_t audio, float x, float y, float z) {
  GuestRef<RaceAudioRecord> ra(audio);
  if (const uint32_t view = ra->menuListenerObject; view != 0) TakeListener(ra->listener, view, true, nullptr);
  // Not on the first call after the menu's start.
  if (ra->frameCounter > 0) UpdateFreeEngineVoices(CarSoundSourceAddress(0), x, y, z);
  // The sequence gets the counter before it is raised, so a counter of 0 is passed on and not
  // skipped.
  PlayShowroomCueSequence(audio + uint32_t(offsetof(RaceAudioRecord, effects)), ra->frameCounter);
  ra->frameCounter = ra->frameCounter + 1;
  for (int i = 0; i < 3; ++i) ra->previousListenerPosition[i] = float(ra->listener.position[i]);
}

}  // namespace game
