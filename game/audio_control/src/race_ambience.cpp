// The course ambience stream: a clip of the ambience bank rolled from the
// zone layers ahead of the first source's car and placed beside the road
// where it was triggered.
#include <spdlog/logger.h>

#include <bit>
#include <cstddef>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_voices.h"
#include "game/audio_control/stream_slots.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math.h"
#include "game/sound/sound_system.h"
#include "game/support/stack_frame.h"
#include "game/support/log.h"
#include "game/support/once_flag.h"

namespace game {

namespace {

constexpr int32_t kAmbienceChannel = 3;
constexpr int32_t kAmbienceSpeed = 180;
constexpr int32_t kLevelRecordFloats = 11;
constexpr int32_t kEmitterPreset = 5;
// The ambience's side distance scale (SideDistanceScale): the side
// attributes are half widths in world units; the sound sits a little past
// the road's edge.
constexpr float kSideDistanceScale = 1.25f;

OnceFlag g_no_course_note;

}  // namespace

void UpdateAmbienceStream(uint32_t source0) {
  GuestRef<RaceAudioRecord> ra(RaceAudio());
  // The seed steps before the early returns, so it moves on in each call, also while nothing can
  // play.
  const uint32_t seed = uint32_t(ra->ambienceSeed) * 1664525u + 1013904223u;
  ra->ambienceSeed = seed;
  // Multiplier and increment are both odd, so the lowest bit of the seed merely alternates; the
  // shift drops it and keeps r within 31 bits.
  const uint32_t r = seed >> 1;
  if (RaceStateWord(kRaceStateKindWord) == 3) return;
  const uint32_t slot = RaceAudio() + uint32_t(offsetof(RaceAudioRecord, ambienceSlot));
  // While muted, a playing clip is stopped rather than held, so a new roll has to start the next
  // one.
  if (ra->muted != 0) {
    if (IsStreamSlotIdle(slot) == 0) StopStreamSlot(slot);
    return;
  }
  GuestRef<CarSoundSource> s(source0);
  const uint32_t car = s->car;
  const int32_t length = ra->sectionSize;
  const int32_t loop = CourseLine->loopCount;
  if (length <= 0 || loop <= 0 || car == 0) {
    if (g_no_course_note.First()) {
      if (auto* log = CoreLogger()) log->warn("[sound] the course has no zones or no loop: no course ambience");
    }
    return;
  }
  // A zone covers two units of course distance. At a speed value of 240 the zone is read 80 zones
  // ahead, and the position moves 160 units ahead to match.
  const int32_t ahead = s->speedValue / 3;
  const int32_t zone = (s->sectionIndex + ahead) % length;
  const float distance = float(CarAt(car).tracker.courseDistance);
  // NaN, or a distance too large for 32 bits, becomes 0 before the conversion to an integer.
  const int64_t at = (distance >= 2147483647.0f || distance != distance) ? 0 : int64_t(distance);
  const int32_t position = int32_t((at + 2 * int64_t(ahead)) % loop);
  const int32_t roll = int32_t(r % 1000);
  // The variant is the last digit of roll, since both come from r: 4037 gives roll 37 and variant
  // 7.
  const int32_t variant = int32_t(r % 10);
  const int32_t kind = RaceStateWord(kRaceStateKindWord);
  // Layers 12 and 13 give the clip group and layers 14 and 15 the chance in a thousand, one pair
  // for each side of the road.
  for (int32_t j = 0; j < 2; ++j) {
    const int32_t group = ZoneByte(RaceAudio(), 12 + j, zone);
    int32_t chance = ZoneByte(RaceAudio(), 14 + j, zone);
    if ((kind == 0 || kind == 1 || kind == 10) && RaceStateWord(kRaceStatePlayerLaps) > 0) {
      const int32_t b = RaceStateWord(kRaceStatePlayerPlace);
      if (b < 3) chance *= 2;
      if (b >= 7) chance = 0;
    }
    // A chance of 30 starts a clip for rolls 0 to 29. Group 3 with variant 7 is clip 37.
    if (roll < chance && s->speedValue > kAmbienceSpeed && IsStreamSlotIdle(slot) != 0) {
      PlayStreamSlot(slot, group * 10 + variant);
      ra->ambienceTrigger[j] = position;
      // The -1 in the other trigger tells the placing code below which side the clip belongs to.
      ra->ambienceTrigger[1 - j] = -1;
      SndMarkStreamChannel(kAmbienceChannel);
      GuestStackFrame frame;
      const uint32_t levels = frame.Allocate(4 * kLevelRecordFloats);
      for (int32_t k = 0; k < 6; ++k) Store<float>(levels + 4 * uint32_t(k), kAudioLow);
      // SndSetStreamLevelRamp elsewhere is SndSetStreamSpeakerLevels.
      SndSetStreamSpeakerLevels(kAmbienceChannel, levels, kAudioHigh);
    }
  }
  // From here on a clip is playing. It is placed anew in each call, because the listener moves
  // while the trigger position stays.
  if (IsStreamSlotIdle(slot) != 0) return;
  int32_t p = ra->ambienceTrigger[0];
  int32_t side = 0;
  if (p == -1) {
    p = ra->ambienceTrigger[1];
    side = 1;
  }
  GuestStackFrame frame;
  const uint32_t point = frame.Allocate(12);
  const uint32_t widths = frame.Allocate(8);
  const uint32_t emitter = frame.Allocate(28);
  const uint32_t levels = frame.Allocate(4 * 16);
  SamplePathLine(kCourseLineAddress, float(p), point, point + 4, point + 8, 0);
  GetPathPointAttributes(kCourseLineAddress, p, widths, widths + 2);
  const float a = float(Load<int16_t>(widths)), b = float(Load<int16_t>(widths + 2));
  const float h = GetPathPointHeading(kCourseLineAddress, p) - kFoldUpper;
  const float sn = SinAnyAngle(std::bit_cast<uint32_t>(h)), cs = CosAnyAngle(std::bit_cast<uint32_t>(h));
  const float x = Load<float>(point) * kPositionScale, y = Load<float>(point + 4) * kPositionScale,
              z = Load<float>(point + 8) * kPositionScale;
  // A width of 40 gives an offset of +50 on side 0 and -50 on side 1, so the two layers sound from
  // opposite sides of the line.
  const float w = side == 0 ? kSideDistanceScale * a : -(kSideDistanceScale * b);
  Store<float>(emitter, x + w * sn);
  Store<float>(emitter + 4, y);
  Store<float>(emitter + 8, z + w * cs);
  for (uint32_t k = 3; k < 6; ++k) Store<float>(emitter + 4 * k, kAudioLow);
  Store<int32_t>(emitter + 24, kEmitterPreset);
  // An environment without the emitter's preset computes no levels: the
  // clip keeps the levels it has.
  if (SndUpdateEnvironment(RaceAudio() + uint32_t(offsetof(RaceAudioRecord, listener)), emitter, levels) != 0) return;
  // Floats 0 to 5 of the level record are the speaker levels, float 10 is a gain on all six, and
  // float 9 becomes the ramp.
  const float gain = Load<float>(levels + 40);
  for (uint32_t k = 0; k < 6; ++k) Store<float>(levels + 4 * k, Load<float>(levels + 4 * k) * gain);
  const float ramp = (Load<float>(levels + 36) - kAudioHigh) * kBlendScale + kAudioHigh;
  Store<float>(levels + 36, ramp);
  SndSetStreamSpeakerLevels(kAmbienceChannel, levels, ramp);
}

}  // namespace game
