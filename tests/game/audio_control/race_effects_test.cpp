// The race effects on the sound system: the sound emitters' cues with their
// hold, fades and pause, emitter 18, the wave along emitters 55 to 73 and
// the zone cue; the showroom's cue sequence; the course ambience's three
// cues and their parameter B.
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_effects.h"
#include "game/car_dynamics/race_car.h"
#include "game/main_loop/game_run.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/scene_objects/stamped_positions.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_system.h"
#include "sound_fixtures.h"
#include "sound_test.h"

namespace {

using game::RaceAudioRecord;
using game::RaceEffects;

constexpr uint32_t kRaceEffectsRaceStateAt = 0x40240000;
constexpr uint32_t kRaceEffectsGameObject = 0x40241000;
constexpr uint32_t kRaceEffectsView = 0x40242000;
constexpr uint32_t kRaceEffectsCar = 0x40250000;
constexpr int32_t kStamp = 100;

class RaceEffectsTest : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    ASSERT_EQ(game::SndInitEnvironment(0), 0);
    std::vector<vk8test::ToneEntry> tones(128, vk8test::ToneEntry{.frames = 4800, .loop = true});
    Register(vk8test::MakeToneBank(game::kRaceCueBank, tones));
    for (int32_t bank : {540, 541, 542}) {
      std::vector<vk8test::ToneEntry> menu(8, vk8test::ToneEntry{.frames = 4800});
      menu_slots_.push_back(Register(vk8test::MakeToneBank(bank, menu)));
    }
    Claim(game::RaceAudio(), sizeof(RaceAudioRecord));
    Claim(game::CarSoundSourceTable(), sizeof(game::CarSoundSource) * game::kCarSoundSources);
    Claim(game::kAudioControlDataBlock + 0x460, 0x100);
    Claim(kRaceEffectsCar, 0x2000);
    Claim(game::SoundSetTableArray(), sizeof(game::SoundSetTable) * game::kSoundSetTables);
    Claim(game::kStampedPositionTable, sizeof(game::StampedPositionTable));
    Claim(kRaceEffectsRaceStateAt, sizeof(game::RaceState));
    Claim(kRaceEffectsGameObject, 0x100);
    Claim(kRaceEffectsView, 0x200);
    Claim(game::kGameObjectPointer, 4);
    Claim(game::RaceStatePointer(), 4);
    rex::Store<uint32_t>(game::kGameObjectPointer, kRaceEffectsGameObject);
    rex::Store<uint32_t>(game::RaceStatePointer(), kRaceEffectsRaceStateAt);
    A()->listener.front[2] = -1.0f;
    A()->listener.top[1] = 1.0f;
    A()->listenerObject = kRaceEffectsView;
    T()->stamp = kStamp;
    for (auto& e : T()->entries) e.stamp = game::kStaleStamp;
  }
  static rex::GuestRef<RaceAudioRecord> A() { return rex::GuestRef<RaceAudioRecord>(game::RaceAudio()); }
  static uint32_t Effects() { return game::RaceAudio() + uint32_t(offsetof(RaceAudioRecord, effects)); }
  static rex::GuestRef<RaceEffects> E() { return rex::GuestRef<RaceEffects>(Effects()); }
  static rex::GuestRef<game::StampedPositionTable> T() {
    return rex::GuestRef<game::StampedPositionTable>(game::kStampedPositionTable);
  }
  // Emitter k recorded in the latest frame (or not).
  static void Current(int32_t k, bool current = true) {
    T()->entries[k].stamp = current ? kStamp - 1 : game::kStaleStamp;
    T()->entries[k].position[0] = float(k);
  }
  static void Pause(bool on) { rex::GuestRef<game::GameObject>(kRaceEffectsGameObject)->pauseFlagA = on ? 1 : 0; }
  static void Zone(int32_t code) { rex::Store<int32_t>(kRaceEffectsView + game::kListenerZoneCode, code); }
  static bool Playing(uint32_t play_id) { return game::SndIsCuePlaying(play_id) == 1; }
  // Stopped: no instance of the play id is left but stopping ones.
  static bool Stopped(uint32_t play_id) {
    for (uint32_t i : InstancesOf(play_id)) {
      if (I(i).state != game::kCueInstanceStopping) return false;
    }
    return true;
  }
  static float Volume(uint32_t play_id) {
    const auto ids = InstancesOf(play_id);
    return ids.empty() ? -1.0f : float(I(ids[0]).paramA);
  }
  static void Run() { game::UpdateRaceEffectCues(Effects()); }

  std::vector<int32_t> menu_slots_;
};

// An ordinary start holds off every other ordinary start for the rest of
// its frame and the next four; emitter 18 starts on every frame it is
// current, blocking ordinary starts for the rest of that frame only.
TEST_F(RaceEffectsTest, TheHoldSpacesTheOrdinaryStarts) {
  Current(2);
  Current(4);
  std::vector<int32_t> started_at(75, -1);
  for (int32_t f = 0; f < 8; ++f) {
    Run();
    for (int32_t k : {2, 4}) {
      if (E()->effectActive[k] != 0 && started_at[std::size_t(k)] < 0) started_at[std::size_t(k)] = f;
    }
  }
  EXPECT_EQ(started_at[2], 0);
  EXPECT_EQ(started_at[4], 5);
  EXPECT_NEAR(Volume(E()->effectCues[2]), 7.0f * game::kEffectFadeIn * game::kEffectGain, 1e-5f) << "fading in";
  // Emitter 18 starts a new cue every frame it is current, ignoring the
  // hold, and is never tracked; it blocks emitter 20 in its frame only.
  Current(18);
  Current(20);
  E()->effectHold = 3;
  Run();
  EXPECT_EQ(E()->effectActive[18], 0);
  const uint32_t first = E()->effectCues[18];
  EXPECT_TRUE(Playing(first));
  EXPECT_EQ(E()->effectHold, 1);
  Run();
  EXPECT_NE(E()->effectCues[18], first) << "a new cue every frame";
  EXPECT_EQ(E()->effectActive[20], 0);
  Current(18, false);
  Run();
  EXPECT_EQ(E()->effectActive[20], 1) << "the next frame";
  // An emitter without a cue (an odd one) never starts.
  Current(3);
  E()->effectHold = 0;
  Run();
  EXPECT_EQ(E()->effectActive[3], 0);
}

// A tracked cue fades in while its emitter is current and out once it is
// not, stopping at level 0; a pause stops it at once and it starts again
// from level 0 after.
TEST_F(RaceEffectsTest, CuesFadeInAndOutAndStopForAPause) {
  Current(6);
  Run();
  ASSERT_EQ(E()->effectActive[6], 1);
  const uint32_t id = E()->effectCues[6];
  EXPECT_FLOAT_EQ(E()->effectLevel[6], 0.0f);
  Run();
  Run();
  EXPECT_NEAR(E()->effectLevel[6], 2.0f * game::kEffectFadeIn, 1e-6f);
  EXPECT_NEAR(Volume(id), 2.0f * game::kEffectFadeIn * game::kEffectGain, 1e-6f);
  Current(6, false);
  Run();
  EXPECT_NEAR(E()->effectLevel[6], 2.0f * game::kEffectFadeIn - game::kEffectFadeOut, 1e-6f);
  EXPECT_NEAR(Volume(id), (2.0f * game::kEffectFadeIn - game::kEffectFadeOut) * game::kEffectGain, 1e-6f);
  Run();
  Run();
  EXPECT_EQ(E()->effectActive[6], 0);
  EXPECT_TRUE(Stopped(id));
  // Current again, then paused: stopped; after the pause a new start at 0.
  Current(6);
  E()->effectHold = 0;
  Run();
  const uint32_t second = E()->effectCues[6];
  ASSERT_EQ(E()->effectActive[6], 1);
  Pause(true);
  Run();
  EXPECT_EQ(E()->effectActive[6], 0);
  EXPECT_TRUE(Stopped(second));
  Run();
  EXPECT_EQ(E()->effectActive[6], 0) << "no start while paused";
  Pause(false);
  E()->effectHold = 0;
  Run();
  EXPECT_EQ(E()->effectActive[6], 1);
  EXPECT_FLOAT_EQ(E()->effectLevel[6], 0.0f);
}

// The zone cue plays while the view stands in an ambience zone, emitter 0
// is left alone there, and the zone cue stops outside it or in a pause.
TEST_F(RaceEffectsTest, TheZoneCueAndEmitterZero) {
  Current(0);
  Zone(104);
  Run();
  ASSERT_EQ(E()->effectActive[74], 1);
  const uint32_t zone_cue = E()->effectCues[74];
  EXPECT_TRUE(Playing(zone_cue));
  EXPECT_EQ(E()->effectActive[0], 0);
  Run();
  EXPECT_EQ(E()->effectCues[74], zone_cue) << "one zone cue";
  Pause(true);
  Run();
  EXPECT_EQ(E()->effectActive[74], 0);
  Pause(false);
  Run();
  EXPECT_EQ(E()->effectActive[74], 1);
  Zone(0);
  E()->effectHold = 0;
  Run();
  EXPECT_EQ(E()->effectActive[74], 0);
  EXPECT_EQ(E()->effectActive[0], 1) << "outside the zone emitter 0 sounds";
}

// With emitter 11 current all the time the wave fires 11 and 64 first, then
// 55 and 65, ..., 63 and 73, 15 frames apart, and repeats after 536 frames;
// the race state's wave word 0 runs it the other way from frame 150. The
// wave ignores the hold and clears it.
TEST_F(RaceEffectsTest, TheWaveRunsAlongTheEmittersBothWays) {
  for (int32_t forward : {1, 0}) {
    std::memset(rex::GuestToHost(Effects()), 0, sizeof(RaceEffects));
    rex::Store<int32_t>(kRaceEffectsRaceStateAt + game::kRaceStateWaveWord, forward);
    Current(11);
    for (int32_t k = 55; k <= 73; ++k) Current(k);
    std::map<int32_t, std::vector<int32_t>> fired;
    std::vector<uint32_t> last(75, 0);
    for (int32_t f = 0; f < 700; ++f) {
      E()->effectHold = 9;
      Run();
      for (int32_t k = 0; k < 74; ++k) {
        if (uint32_t(E()->effectCues[k]) != last[std::size_t(k)]) {
          last[std::size_t(k)] = E()->effectCues[k];
          fired[k].push_back(f);
          EXPECT_EQ(E()->effectHold, 0) << "a wave step clears the hold";
        }
      }
      EXPECT_EQ(E()->effectActive[11], 0) << "wave cues are not tracked";
    }
    auto twice = [](int32_t t) { return std::vector<int32_t>{t, t + 536}; };
    auto at = [&](int32_t step) { return forward != 0 ? 15 * step : 15 * (10 - step); };
    EXPECT_EQ(fired[11], twice(forward != 0 ? 0 : 150)) << forward;
    EXPECT_EQ(fired[64], twice(at(0))) << forward;
    EXPECT_EQ(fired[55], twice(at(1))) << forward;
    EXPECT_EQ(fired[65], twice(at(1))) << forward;
    EXPECT_EQ(fired[63], twice(at(9))) << forward;
    EXPECT_EQ(fired[73], twice(at(9))) << forward;
    EXPECT_EQ(fired.size(), 20u) << "only the wave's emitters";
  }
  // Without emitter 11 the wave frame goes back to 0.
  E()->waveFrame = 40;
  Current(11, false);
  Run();
  EXPECT_EQ(E()->waveFrame, 0);
  // A pause keeps it.
  Current(11);
  Run();
  Run();
  Pause(true);
  Run();
  EXPECT_EQ(E()->waveFrame, 2);
}

// The showroom sequence: frame 0 fills entries 0, 1 and 2 and then entry 3
// twice; each later row overwrites entry 3; other frames play nothing.
TEST_F(RaceEffectsTest, TheShowroomRowsPlayOnTheirFrames) {
  auto entries = [] {
    std::vector<uint32_t> ids;
    for (int k = 0; k < 4; ++k) ids.push_back(E()->effectCues[k]);
    return ids;
  };
  auto slot_of = [](uint32_t id) {
    const auto ids = InstancesOf(id);
    return ids.empty() ? -1 : int32_t(I(ids[0]).bankSlot);
  };
  game::PlayShowroomCueSequence(Effects(), 0);
  const auto first = entries();
  EXPECT_EQ(slot_of(first[0]), menu_slots_[0]);
  EXPECT_EQ(slot_of(first[1]), menu_slots_[1]);
  EXPECT_EQ(slot_of(first[2]), menu_slots_[2]);
  EXPECT_EQ(slot_of(first[3]), menu_slots_[2]);
  game::PlayShowroomCueSequence(Effects(), 1);
  EXPECT_EQ(entries(), first);
  game::PlayShowroomCueSequence(Effects(), 120);
  const auto later = entries();
  EXPECT_EQ(std::vector<uint32_t>(later.begin(), later.begin() + 3), std::vector<uint32_t>(first.begin(), first.begin() + 3));
  EXPECT_EQ(slot_of(later[3]), menu_slots_[1]) << "541's row comes after 540's";
  game::PlayShowroomCueSequence(Effects(), 961);
  EXPECT_EQ(slot_of(E()->effectCues[3]), menu_slots_[2]);
}

// The course ambience: a zone that is a multiple of 3 starts its three cues
// when entered (parameter B of cues 1 and 2 at the zone's start values);
// another zone only moves parameter B of the cues already there, on past
// the end value at the same rate; a zone outside the tables plays nothing.
TEST_F(RaceEffectsTest, TheCourseAmbienceStartsAndMovesItsCues) {
  const uint32_t amb = game::CourseAmbience();
  auto a = rex::GuestRef<game::CourseAmbienceRecord>(amb);
  rex::Store<float>(kRaceEffectsView + game::kListenerPosition, 12.0f);
  rex::Store<float>(kRaceEffectsView + game::kListenerHeading, 0.0f);
  Zone(101 + 3);
  game::StartCourseAmbience(amb, kRaceEffectsView);
  EXPECT_EQ(a->zone, 3);
  EXPECT_EQ(a->counter, 0);
  EXPECT_FLOAT_EQ(a->listener.position[0], 12.0f);
  EXPECT_FLOAT_EQ(a->listener.top[1], 1.0f);
  EXPECT_NEAR(a->listener.front[2], -1.0f, 1e-6f) << "heading 0 looks along -z";
  game::UpdateCourseAmbience(amb);
  const uint32_t base = a->baseCue, cue_a = a->cueA, cue_b = a->cueB;
  EXPECT_TRUE(Playing(base));
  EXPECT_TRUE(Playing(cue_a));
  EXPECT_FLOAT_EQ(I(InstancesOf(cue_a)[0]).paramB, game::kAmbienceTableA[3].start);
  EXPECT_FLOAT_EQ(I(InstancesOf(cue_b)[0]).paramB, game::kAmbienceTableB[3].start);
  // The next frames move parameter B by the step.
  game::UpdateCourseAmbience(amb);
  game::UpdateCourseAmbience(amb);
  const auto& pa = game::kAmbienceTableA[3];
  EXPECT_FLOAT_EQ(I(InstancesOf(cue_a)[0]).paramB, std::fma(2.0f * (pa.end - pa.start), game::kAmbienceStep, pa.start));
  EXPECT_EQ(a->cueA, cue_a) << "no new cue";
  // Zone 1: the counter starts again; parameter B from zone 1's start.
  Zone(101 + 1);
  game::UpdateCourseAmbience(amb);
  EXPECT_EQ(a->cueA, cue_a);
  EXPECT_FLOAT_EQ(I(InstancesOf(cue_a)[0]).paramB, game::kAmbienceTableA[1].start);
  const auto& p1 = game::kAmbienceTableA[1];
  for (int n = 1; n <= 700; ++n) game::UpdateCourseAmbience(amb);
  EXPECT_NEAR(I(InstancesOf(cue_a)[0]).paramB, p1.start + 700.0f * (p1.end - p1.start) * game::kAmbienceStep, 1e-5f)
      << "past the end value";
  // Zone 0 again: three new cues while the earlier ones play on.
  Zone(101);
  game::UpdateCourseAmbience(amb);
  EXPECT_NE(a->cueA, cue_a);
  EXPECT_TRUE(Playing(cue_a));
  // Outside the tables (and outside any zone) nothing changes.
  const uint32_t kept = a->cueA;
  Zone(101 + game::kAmbienceZones);
  game::UpdateCourseAmbience(amb);
  Zone(0);
  game::UpdateCourseAmbience(amb);
  EXPECT_EQ(a->cueA, kept);
}

// The race frame runs the race effects and the ambience only while the
// race state's running word is 1; its sources update either way.
TEST_F(RaceEffectsTest, TheRaceFrameRunsTheEffectsOnlyWhileTheRaceRuns) {
  A()->sourceCount = 1;
  A()->frameCounter = 5;
  auto source = rex::GuestRef<game::CarSoundSource>(game::CarSoundSourceAddress(0));
  source->car = kRaceEffectsCar;
  source->state = 1;
  game::CarAt(kRaceEffectsCar).active = int32_t(1);
  Current(2);
  for (int32_t running : {0, 1}) {
    rex::Store<int32_t>(kRaceEffectsRaceStateAt + game::kRaceStateRunningWord, running);
    game::CarAt(kRaceEffectsCar).gearDisplay = int32_t(3 + running);
    const uint32_t seed = A()->ambienceSeed;
    game::UpdateRaceAudio(game::RaceAudio(), 0);
    EXPECT_EQ(source->gear, 3 + running) << "the source updates";
    EXPECT_EQ(E()->effectActive[2], running) << running;
    EXPECT_EQ(A()->ambienceSeed != seed, running == 1) << running;
  }
}

}  // namespace
