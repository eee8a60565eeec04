// The race audio's start and stops, the voice helpers, the listened car's
// course zone, contact and event cues, and the voice sets' gain rule and
// loop, on the sound system with a looping race bank (bank 521) and the 3D
// environment.
#include <algorithm>
#include <cstring>
#include <limits>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/heap.h"
#include "game/audio_control/free_listener.h"
#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_frame.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/audio_control/race_voices.h"
#include "game/audio_control/sound_facade.h"
#include "game/audio_control/sound_set_curves.h"
#include "game/audio_control/stream_slots.h"
#include "game/audio_control/voice_sets.h"
#include "game/car_dynamics/race_car.h"
#include "game/course/course_data.h"
#include "game/course/path_object.h"
#include "game/math/math_data.h"
#include "game/game_flow/game_state.h"
#include "game/main_loop/main_loop_data.h"
#include "game/main_loop/startup_data.h"
#include "game/packages/package_directory.h"
#include "game/packages/package_globals.h"
#include "game/packages/package_objects.h"
#include "game/race/entry_list.h"
#include "game/race/entry_record.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_config.h"
#include "game/sound/sound_groups.h"
#include "game/sound/sound_system.h"
#include "game/sound/stream_engine.h"
#include "car_motion.h"
#include "course_fixture.h"
#include "course_units.h"
#include "package_archives.h"
#include "sound_fixtures.h"
#include "stream_directory.h"
#include "sound_test.h"

namespace {

using game::CarSoundSource;
using game::RaceAudioRecord;
using game::VoiceSlot;

constexpr uint32_t kCars = 0x40200000;  // four cars of 0x2000 bytes
constexpr uint32_t kCarStride = 0x2000;
constexpr uint32_t kCarTable = 0x40210000;
constexpr uint32_t kZones = 0x40211000;  // 16 layers of kZoneLength bytes
constexpr int32_t kZoneLength = 64;
constexpr uint32_t kList = 0x40220000;
constexpr uint32_t kCurves = 0x40230000;  // a flat volume curve, then a pitch curve
constexpr uint32_t kRaceAudioRaceStateAt = 0x40240000;
constexpr uint32_t kRaceAudioGameObject = 0x40241000;
constexpr uint32_t kListener = 0x40242000;

class RaceAudio : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    ASSERT_EQ(game::SndInitEnvironment(0), 0);
    std::vector<vk8test::ToneEntry> tones(4, vk8test::ToneEntry{.frames = 48000, .loop = true});
    Register(vk8test::MakeToneBank(game::kRaceCueBank, tones));
    Claim(game::CarSoundSourceTable(), sizeof(CarSoundSource) * game::kCarSoundSources);
    Claim(game::SoundSetTableArray(), sizeof(game::SoundSetTable) * game::kSoundSetTables);
    Claim(game::RaceAudio(), sizeof(RaceAudioRecord));
    Claim(game::kAudioControlDataBlock + 0x460, 0x20);
    Claim(kCars, 4 * kCarStride);
    Claim(kCarTable, 0x100);
    Claim(kZones, 16 * kZoneLength);
    Claim(kList, 0x4000);
    Claim(kCurves, 0x1000);
    Claim(kRaceAudioRaceStateAt, sizeof(game::RaceState));
    Claim(kRaceAudioGameObject, 0x100);
    Claim(kListener, 0x400);
    Claim(game::kGameObjectPointer, 4);
    Claim(game::RaceStatePointer(), 4);
    Claim(game::SelectedMainView(), 4);
    Claim(game::kCourseLineAddress, sizeof(game::PathObject));
    Claim(game::kGameStateObjectAddress, sizeof(game::GameStateObject));
    Claim(game::kRaceAudioPackageObject, sizeof(game::PackageObject));
    std::memset(rex::GuestToHost(game::kGameStateObjectAddress), 0, sizeof(game::GameStateObject));
    for (auto& p : rex::GuestRef<game::GameStateObject>(game::kGameStateObjectAddress)->packageObjects) p.slot = -1;
    rex::GuestRef<game::PackageObject>(game::kRaceAudioPackageObject)->slot = -1;
    rex::Store<uint32_t>(game::kGameObjectPointer, kRaceAudioGameObject);
    rex::Store<uint32_t>(game::RaceStatePointer(), kRaceAudioRaceStateAt);
    // Both listeners look along -z, top +y.
    for (auto* l : {&Audio()->listener, &Audio()->listener2}) {
      l->front[2] = -1.0f;
      l->top[1] = 1.0f;
    }
    for (uint32_t i = 0; i < 128; ++i) {
      rex::Store<float>(kCurves + 4 * i, 1.0f);
      rex::Store<float>(kCurves + 512 + 4 * i, float(i));
    }
  }
  static uint32_t Car(int32_t i) { return kCars + kCarStride * uint32_t(i); }
  static uint32_t Source(int32_t i) { return game::CarSoundSourceAddress(i); }
  static rex::GuestRef<CarSoundSource> S(int32_t i) { return rex::GuestRef<CarSoundSource>(Source(i)); }
  static rex::GuestRef<RaceAudioRecord> Audio() { return rex::GuestRef<RaceAudioRecord>(game::RaceAudio()); }
  static rex::GuestRef<VoiceSlot> Slot(int32_t i, int32_t group, int32_t voice) {
    return rex::GuestRef<VoiceSlot>(game::VoiceSlotAddress(Source(i), group, voice));
  }
  static void RaceStateWord(uint32_t offset, int32_t value) { rex::Store<int32_t>(kRaceAudioRaceStateAt + offset, value); }
  // The zone layers of the race audio (layer k at kZones + k x 64), every
  // byte `fill`.
  static void Zones(int8_t fill) {
    std::memset(rex::GuestToHost(kZones), uint8_t(fill), 16 * kZoneLength);
    Audio()->sectionSize = kZoneLength;
    for (uint32_t k = 0; k < 16; ++k) Audio()->sectionTables[k] = kZones + k * kZoneLength;
  }
  static void ZoneByte(int32_t layer, int32_t zone, int8_t value) {
    rex::Store<int8_t>(kZones + uint32_t(layer * kZoneLength + zone), value);
  }
  static float Volume(uint32_t play_id) {
    const auto ids = InstancesOf(play_id);
    return ids.empty() ? -1.0f : float(I(ids[0]).paramA);
  }
  static bool Playing(uint32_t play_id) { return game::SndIsCuePlaying(play_id) == 1; }
  static void Frame() { ASSERT_EQ(game::SoundUpdate(17), 0); }
  // Car i active with the flag word and the position (10 i, 0, 0).
  static void ActiveCar(int32_t i, uint32_t flags) {
    game::CarAt(Car(i)).active = int32_t(1);
    game::CarAt(Car(i)).kind = uint32_t(flags);
    rex::Store<int32_t>(Car(i) + offsetof(game::RaceCar, startRecord) + game::kEntryRevLimit, 8000);
    game::CarAt(Car(i)).position[0] = float(10.0f * float(i));
  }
  // One source, running, bound to car 0 of the kind, which is active.
  static void RunningSource(uint32_t kind) {
    Zones(0);
    Audio()->sourceCount = 1;
    ActiveCar(0, kind);
    S(0)->car = Car(0);
    S(0)->state = 1;
    S(0)->carKind = kind;
    S(0)->revScale = 1.0f;
  }
};

// Course loop lengths give the zone layer length ((P / 2 + 15) / 16 x 16);
// active, inactive and active cars take indices 0, -, 1; a race of 0
// sources binds nothing; the listeners, gain, frame counter and hold.
TEST_F(RaceAudio, TheStartBindsEachSourceToItsCar) {
  for (int32_t i = 0; i < 3; ++i) rex::Store<uint32_t>(kCarTable + 4 * uint32_t(i), Car(i));
  ActiveCar(0, 1);
  ActiveCar(2, 0);
  S(1)->tableRow = 7;
  S(1)->state = 9;
  Audio()->sourceCount = 3;
  Audio()->frameCounter = 40;
  Audio()->listenerObject = 0x1234;
  struct Case {
    int32_t loop;
    int32_t length;
  };
  for (const Case& k : {Case{100, 64}, Case{0, 0}, Case{31, 16}, Case{33, 16}, Case{62, 32}}) {
    game::CourseLine->loopCount = k.loop;
    game::StartRaceAudio(game::RaceAudio(), 0x5000, kCarTable, 0, 0, 0);
    EXPECT_EQ(Audio()->sectionSize, k.length) << k.loop;
  }
  EXPECT_EQ(Audio()->raceObject, 0x5000u);
  EXPECT_EQ(Audio()->listenerObject, 0x1234u) << "a null listener 0 keeps the old one";
  EXPECT_EQ(Audio()->listenerObject2, 0x1234u);
  EXPECT_EQ(Audio()->frameCounter, 0);
  EXPECT_FLOAT_EQ(Audio()->gain, 1.0f);
  EXPECT_EQ(S(0)->tableRow, 0);
  EXPECT_EQ(S(2)->tableRow, 1);
  EXPECT_EQ(S(1)->tableRow, 7) << "an inactive car takes no index";
  EXPECT_EQ(S(1)->state, 9) << "nor anything else but its car";
  EXPECT_EQ(S(1)->car, Car(1));
  EXPECT_EQ(S(0)->state, 1);
  EXPECT_EQ(Audio()->muted, 0);
  // No packages: no rev profiles and no zone layers.
  for (int32_t p = 0; p < game::kRevProfiles; ++p) EXPECT_EQ(Audio()->revProfiles[p], 0u);
  for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(Audio()->sectionTables[k], 0u);
  EXPECT_EQ(game::ZoneByte(game::RaceAudio(), 2, 0), 0);
  // Paused: held; the listeners as given.
  rex::Store<uint8_t>(kRaceAudioGameObject + 15, 1);
  game::StartRaceAudio(game::RaceAudio(), 0x5000, kCarTable, 0x2000, 0x3000, 0);
  EXPECT_EQ(Audio()->muted, 1);
  EXPECT_EQ(Audio()->listenerObject, 0x2000u);
  EXPECT_EQ(Audio()->listenerObject2, 0x3000u);
  // A race of 0 sources binds nothing.
  S(0)->car = 0;
  Audio()->sourceCount = 0;
  game::StartRaceAudio(game::RaceAudio(), 0x5000, kCarTable, 0, 0, 0);
  EXPECT_EQ(S(0)->car, 0u);
}

// The sound group levels that the start, the program start-up and the
// race's end set, call by call: groups 59, 58, 61 and 59 again, then (at the
// start and the end) category 0, which the group table keeps as group 64.
struct LevelCall {
  uint32_t group;
  float level;
  bool operator==(const LevelCall&) const = default;
  friend void PrintTo(const LevelCall& c, std::ostream* os) { *os << "group " << c.group << " at " << c.level; }
};
std::mutex g_level_calls_lock;
std::vector<LevelCall> g_level_calls;
void RecordLevelCall(uint32_t group, float level) {
  std::lock_guard hold(g_level_calls_lock);
  g_level_calls.push_back({group, level});
}
std::vector<LevelCall> TakeLevelCalls() {
  std::lock_guard hold(g_level_calls_lock);
  return std::exchange(g_level_calls, {});
}

TEST_F(RaceAudio, TheGroupLevelsAreSetGroupByGroup) {
  game::SetGroupLevelObserverForTesting(&RecordLevelCall);
  struct Case {
    const char* what;
    std::function<void()> run;
    float level;
    std::optional<float> category;
  };
  const uint32_t category_group = game::kCategoryGroupBase + 0;
  const Case cases[] = {
      {"start, word +1944 clear", [] { game::StartRaceAudio(game::RaceAudio(), 0x5000, kCarTable, 0, 0, 0); },
       game::kAudioLow, game::kRaceStartLevelB},
      {"start, word +1944 set",
       [] {
         RaceStateWord(game::kRaceStateStartLevelWord, 1);
         game::StartRaceAudio(game::RaceAudio(), 0x5000, kCarTable, 0, 0, 0);
       },
       game::kRaceStartGroupLevel, game::kRaceStartLevelB},
      {"program start", [] { game::InitRaceAudio(game::RaceAudio(), kListener); }, 0.0f, std::nullopt},
      {"race end", [] { game::UnloadRaceSoundBanks(game::RaceAudio()); }, game::kRaceEndGroupLevel, game::kRaceEndLevelB},
  };
  for (const Case& c : cases) {
    TakeLevelCalls();
    c.run();
    std::vector<LevelCall> expected;
    for (uint32_t group : {59u, 58u, 61u, 59u}) expected.push_back({group, c.level});
    if (c.category) expected.push_back({category_group, *c.category});
    EXPECT_EQ(TakeLevelCalls(), expected) << c.what;
  }
  game::SetGroupLevelObserverForTesting(nullptr);
  game::StartRaceAudio(game::RaceAudio(), 0x5000, kCarTable, 0, 0, 0);
  EXPECT_TRUE(TakeLevelCalls().empty()) << "no observer, no record";
}

// A listened car's course voices: the silent level stops once, a choice
// byte of 8 leaves the voice alone, hold 1 stops both and the releasing
// frame starts them again without polling.
TEST_F(RaceAudio, TheCourseZoneVoicesFollowTheZoneBytes) {
  Zones(0);
  S(0)->car = Car(0);
  S(0)->sectionIndex = 5;
  for (int32_t i = 0; i < 2; ++i) {
    ZoneByte(8 + i, 5, int8_t(i));  // sounds 0 and 1
    ZoneByte(10 + i, 5, 50);        // level 0.5
  }
  // Sound s's cue is the image's course voice argument table's entry s.
  rex::Store<uint8_t>(game::kCourseVoiceArgumentTable, 2);
  rex::Store<uint8_t>(game::kCourseVoiceArgumentTable + 1, 3);
  game::UpdateCourseZoneVoices(Source(0));
  const uint32_t first = Slot(0, 1, 14)->instance;
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFlat);
  EXPECT_EQ(Slot(0, 1, 15)->state, game::kVoiceSlotFlat);
  EXPECT_NEAR(Volume(first), 0.5f, 1e-6f);
  EXPECT_EQ(EntriesOf(0, first), (std::vector<int32_t>{2}));
  EXPECT_EQ(EntriesOf(0, Slot(0, 1, 15)->instance), (std::vector<int32_t>{3}));
  // Level 0.8: the playing voice is refreshed, not restarted.
  ZoneByte(10, 5, 80);
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_EQ(Slot(0, 1, 14)->instance, first);
  EXPECT_NEAR(Volume(first), 0.8f, 1e-6f);
  // Choice 8: voice 14 keeps its cue even when its level drops.
  ZoneByte(8, 5, 8);
  ZoneByte(10, 5, 0);
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_TRUE(Playing(first));
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFlat);
  // A negative choice selects nothing either.
  ZoneByte(8, 5, -3);
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFlat);
  // At the silence level the voice stops once, then stays free.
  ZoneByte(8, 5, 0);
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFree);
  Frame();
  Frame();
  EXPECT_FALSE(Playing(first));
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFree);
  // Held: both stop; releasing: both start again.
  ZoneByte(10, 5, 50);
  game::UpdateCourseZoneVoices(Source(0));
  Audio()->muted = 1;
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFree);
  EXPECT_EQ(Slot(0, 1, 15)->state, game::kVoiceSlotFree);
  Audio()->muted = 2;
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFlat);
  EXPECT_EQ(Slot(0, 1, 15)->state, game::kVoiceSlotFlat);
  // Close races scale the first four sounds.
  Audio()->muted = 0;
  RaceStateWord(game::kRaceStatePlayerLaps, 1);
  RaceStateWord(game::kRaceStatePlayerPlace, 6);
  ZoneByte(10, 5, 40);
  game::UpdateCourseZoneVoices(Source(0));
  EXPECT_NEAR(Volume(Slot(0, 1, 14)->instance), 0.4f * game::kCourseSoundScaleHigh, 1e-6f);
}

// The contact cue: every 11 frames while the contact word stays set, at
// the strength plus the offset (at most 1.0), from the contact table by
// side; a choice outside the table plays nothing.
TEST_F(RaceAudio, TheContactCueCoolsDownForTenFrames) {
  Zones(1);
  ZoneByte(7, 0, 3);
  S(0)->car = Car(0);
  S(0)->sectionIndex = 0;
  S(0)->impactHold2 = 0;
  game::CarAt(Car(0)).wallContact.result = int32_t(1);
  game::CarAt(Car(0)).wallContact.impact = float(0.5f);
  std::vector<int32_t> frames;
  uint32_t last = 0;
  for (int32_t f = 0; f < 30; ++f) {
    game::PlayCarContactCue(Source(0));
    if (Slot(0, 1, 31)->instance != last) {
      frames.push_back(f);
      last = Slot(0, 1, 31)->instance;
      EXPECT_EQ(Slot(0, 1, 31)->state, game::kVoiceSlotPositioned);
    }
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 11, 22}));
  EXPECT_NEAR(Volume(last), 0.5f + game::kStrengthOffset, 1e-6f);
  // The cue is the contact argument table's entry 1 (layer 6's byte on the
  // left-hand side), read from the image.
  EXPECT_EQ(EntriesOf(0, last), (std::vector<int32_t>{rex::Load<int32_t>(game::kContactArgumentTable + 4)}));
  rex::Store<int32_t>(game::kContactArgumentTable + 4, 2);
  S(0)->impactHold2 = 0;
  game::PlayCarContactCue(Source(0));
  last = Slot(0, 1, 31)->instance;
  EXPECT_EQ(EntriesOf(0, last), (std::vector<int32_t>{2}));
  // A strong contact plays at full volume; the side value picks layer 7.
  S(0)->impactHold2 = 0;
  game::CarAt(Car(0)).wallContact.impact = float(2.0f);
  game::CarAt(Car(0)).tracker.lateral = float(1.0f);
  game::PlayCarContactCue(Source(0));
  EXPECT_NE(Slot(0, 1, 31)->instance, last);
  EXPECT_NEAR(Volume(Slot(0, 1, 31)->instance), 1.0f, 1e-6f);
  const auto ids = InstancesOf(Slot(0, 1, 31)->instance);
  ASSERT_FALSE(ids.empty());
  // Layer 7's byte 3 is past the contact table: nothing plays, the slot is
  // left alone.
  ZoneByte(7, 0, int8_t(game::kContactArgumentCount));
  S(0)->impactHold2 = 0;
  const uint32_t kept = Slot(0, 1, 31)->instance;
  game::PlayCarContactCue(Source(0));
  EXPECT_EQ(Slot(0, 1, 31)->instance, kept);
  EXPECT_EQ(S(0)->impactHold2, 10);
  // Held: no cue, no cool-down.
  Audio()->muted = 1;
  S(0)->impactHold2 = 0;
  game::PlayCarContactCue(Source(0));
  EXPECT_EQ(S(0)->impactHold2, 0);
}

// The contact angle's pan: folded past a quarter turn, not at it.
TEST_F(RaceAudio, TheContactPanFoldsPastAQuarterTurn) {
  struct Case {
    float angle, pan;
  };
  const float quarter = game::kFoldUpper;
  for (const Case& k : {Case{0.0f, 0.0f}, Case{quarter, 1.0f}, Case{-quarter, -1.0f}, Case{2.0f, (3.1415927f - 2.0f) / quarter},
                        Case{-2.0f, (-3.1415927f + 2.0f) / quarter}}) {
    EXPECT_NEAR(game::ContactPan(k.angle), k.pan, 1e-5f) << k.angle;
  }
}

// The slot helpers: a refresh of a free slot calls nothing; a positioned
// start takes the free slot only; the poll frees an ended cue; the event
// cue fires while the event word is 1.
TEST_F(RaceAudio, TheVoiceHelpersKeepTheSlotStates) {
  S(0)->car = Car(0);
  EXPECT_EQ(game::UpdateVoice(Source(0), 0, 0, 0, 3, 1, 1.0f, 0.0f), 0);
  EXPECT_EQ(game::PollVoice(Source(0), 0, 3), -1);
  ASSERT_EQ(game::StartVoice3d(Source(0), game::kRaceCueBank, 1, 0, 0, 3, 0.25f, 0.0f), 1);
  EXPECT_EQ(Slot(0, 0, 3)->state, game::kVoiceSlotPositioned);
  const uint32_t id = Slot(0, 0, 3)->instance;
  EXPECT_EQ(game::StartVoice3d(Source(0), game::kRaceCueBank, 1, 0, 0, 3, 1.0f, 0.0f), 0) << "busy";
  EXPECT_EQ(game::StartVoice3d(Source(0), 999, 1, 0, 0, 4, 1.0f, 0.0f), 0) << "no such bank";
  EXPECT_EQ(Slot(0, 0, 4)->state, game::kVoiceSlotFree);
  EXPECT_EQ(game::PollVoice(Source(0), 0, 3), 0);
  EXPECT_EQ(game::UpdateVoice(Source(0), 0, 0, 0, 3, 1, 0.75f, 0.0f), 1);
  EXPECT_NEAR(Volume(id), 0.75f, 1e-6f);
  // Far away: only the pitch parameter is refreshed.
  S(0)->listenerDistance = game::kFarDistance;
  EXPECT_EQ(game::UpdateVoice(Source(0), 0, 7, 0, 3, 0, 0.5f, 0.0f), 1);
  EXPECT_NEAR(Volume(id), 0.75f, 1e-6f);
  EXPECT_EQ(I(InstancesOf(id)[0]).paramC, 7);
  ASSERT_EQ(game::SndStopCue(id), 0);
  Frame();
  Frame();
  EXPECT_EQ(game::PollVoice(Source(0), 0, 3), -1);
  EXPECT_EQ(Slot(0, 0, 3)->state, game::kVoiceSlotFree);
  // The event cue: in every frame whose event word is 1.
  game::CarAt(Car(0)).overRevCopy = int32_t(1);
  std::vector<uint32_t> ids;
  for (int f = 0; f < 3; ++f) {
    game::PlayCarEventCue(Source(0));
    ids.push_back(Slot(0, 1, 31)->instance);
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  game::CarAt(Car(0)).overRevCopy = int32_t(2);
  game::PlayCarEventCue(Source(0));
  EXPECT_EQ(Slot(0, 1, 31)->instance, ids[2]);
}

// The listener: record 1 in a two-view race (kind 3) for player 1 of an
// ordinary race or with the second view selected, else record 0.
TEST_F(RaceAudio, TheSecondListenerHearsTheSecondView) {
  S(0)->car = Car(0);
  const uint32_t first = game::RaceAudio() + 212, second = game::RaceAudio() + 260;
  EXPECT_EQ(game::SourceListener(Source(0)), first);
  RaceStateWord(game::kRaceStateKindWord, 3);
  EXPECT_EQ(game::SourceListener(Source(0)), first);
  game::CarAt(Car(0)).driverIndex = int32_t(1);
  EXPECT_EQ(game::SourceListener(Source(0)), second);
  RaceStateWord(game::kRaceStateFlagsWord, 1);
  EXPECT_EQ(game::SourceListener(Source(0)), first);
  rex::Store<int32_t>(game::SelectedMainView(), 1);
  EXPECT_EQ(game::SourceListener(Source(0)), second);
  RaceStateWord(game::kRaceStateKindWord, 1);
  EXPECT_EQ(game::SourceListener(Source(0)), first);
}


// The gain of each definition kind from the source's values.
TEST_F(RaceAudio, TheGainRuleOfEachKind) {
  Zones(0);
  ZoneByte(1, 2, 50);
  S(0)->car = Car(0);
  rex::GuestRef<game::SoundDef> d(game::SoundDefAddress(kList, 0));
  struct Case {
    int32_t kind, lower, upper, load, load2, gear, previousGear, previousLoad, shiftDip, voiceState, layout;
    float gain;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 1, 1, 0, 0, -1, 1, 1.0f},       {0, 0, 0, 0, 0, 1, 1, 0, 30, -1, 1, 0.7f},
      {1, 20, 60, 20, 0, 1, 1, 0, 0, -1, 1, 0.0f},    {1, 20, 60, 40, 0, 1, 1, 0, 0, -1, 1, 0.5f},
      {1, 20, 60, 60, 0, 1, 1, 0, 0, -1, 1, 1.0f},    {2, 20, 60, 20, 0, 1, 1, 0, 0, -1, 1, 1.0f},
      {2, 20, 60, 30, 0, 1, 1, 0, 0, -1, 1, 0.75f},   {2, 20, 60, 60, 0, 1, 1, 0, 0, -1, 1, 0.0f},
      {3, 20, 60, 0, 40, 1, 1, 0, 0, -1, 1, 0.5f},    {4, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0.0f},
      {6, 0, 0, 0, 0, 3, 2, 0, 0, -1, 1, 1.0f},       {6, 0, 0, 0, 0, 4, 2, 0, 0, -1, 1, 0.0f},
      {6, 0, 0, 0, 0, 2, 2, 0, 0, 0, 1, 1.0f},        {7, 0, 0, 0, 0, 1, 2, 0, 0, -1, 1, 1.0f},
      {7, 0, 0, 0, 0, 0, 2, 0, 0, -1, 1, 0.0f},       {9, 0, 0, 0, 0, -1, 1, 0, 0, -1, 1, 1.0f},
      {9, 0, 0, 0, 0, -1, 1, 0, 0, -1, 20, 0.0f},     {1, 20, 60, 60, 0, 1, 1, 0, 0, -1, 20, 1.0f},
      {14, 0, 0, 0, 0, 3, 3, 0, 0, -1, 1, 1.0f},      {14, 0, 0, 0, 0, 4, 3, 0, 0, -1, 1, 0.0f},
      {18, 0, 0, 0, 0, 7, 7, 0, 0, -1, 1, 1.0f},      {19, 20, 0, 20, 0, 1, 1, 25, 0, -1, 1, 1.0f},
      {19, 20, 0, 20, 0, 1, 1, 20, 0, -1, 1, 0.0f},   {19, 20, 0, 20, 0, 1, 1, 20, 0, 0, 1, 1.0f},
      {22, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0.0f},
      // Bounds a whole word apart: the ramp's middle, without overflow.
      {1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, 0, 1, 1, 0, 0, -1, 1, 0.5f},
      {2, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, 0, 1, 1, 0, 0, -1, 1, 0.5f},
  };
  for (const Case& k : cases) {
    d->kind = k.kind;
    d->lower = k.lower;
    d->upper = k.upper;
    S(0)->load = k.load;
    S(0)->load2 = k.load2;
    S(0)->gear = k.gear;
    S(0)->previousGear = k.previousGear;
    S(0)->previousLoad = k.previousLoad;
    S(0)->shiftDip = k.shiftDip;
    S(0)->engineLayout = k.layout;
    float aux = 9.0f;
    EXPECT_NEAR(game::ComputeSoundDefGain(Source(0), k.voiceState, d.address(), 0, aux), k.gain, 1e-6f) << "kind " << k.kind;
    EXPECT_EQ(aux, 0.0f);
  }
  // Kind 10: the course side's section byte, the proximity and the pan.
  d->kind = 10;
  S(0)->engineLayout = 1;
  S(0)->side = 1;
  S(0)->sectionIndex = 2;
  S(0)->proximity = 0.5f;
  S(0)->sideAngle = 0.25f;
  float aux = 0.0f;
  EXPECT_NEAR(game::ComputeSoundDefGain(Source(0), -1, d.address(), 0, aux), 0.25f, 1e-6f);
  EXPECT_NEAR(aux, 0.25f + game::kSidePan, 1e-6f);
  S(0)->sectionIndex = -1;
  EXPECT_EQ(game::ComputeSoundDefGain(Source(0), -1, d.address(), 0, aux), 0.0f) << "no sections";
  // Kind 20: a drop starts at the old value, then follows while playing.
  d->kind = 20;
  S(0)->dropValue = 0.5f;
  game::CarAt(Car(0)).velocity[0] = float(0.0f);
  EXPECT_NEAR(game::ComputeSoundDefGain(Source(0), -1, d.address(), 0, aux), 0.5f, 1e-6f);
  EXPECT_EQ(float(S(0)->dropValue), 0.0f);
  EXPECT_NEAR(game::ComputeSoundDefGain(Source(0), 0, d.address(), 0, aux), 0.5f, 1e-6f) << "still playing";
  // Kind 21: the event level's step times the event value.
  d->kind = 21;
  game::CarAt(Car(0)).pulseKind = int32_t(3);
  game::CarAt(Car(0)).pulseValue = float(2.0f);
  EXPECT_NEAR(game::ComputeSoundDefGain(Source(0), -1, d.address(), 0, aux),
              (game::kDropThreshold * 2.0f + game::kDropMinimum) * 2.0f, 1e-6f);
}

// The drop voice (kind 20) hears a car's fall in the published unit whatever
// its kind: a fall that stops starts it at the fall speed (at most 1), a slow
// one not at all; a remote car keeps its velocity in course units a step.
TEST_F(RaceAudio, EveryKindOfCarLandsAtItsPublishedFall) {
  S(0)->car = Car(0);
  rex::GuestRef<game::SoundDef> d(game::SoundDefAddress(kList, 0));
  d->kind = 20;
  struct Fall {
    float speed, landing;
  };
  const Fall falls[] = {{0.8f, 0.8f}, {0.6f, 0.6f}, {0.1f, 0.0f}, {2.5f, 1.0f}};
  for (const Fall& f : falls) {
    for (int32_t kind : {0x0001, 0x0002, 0x1001, game::kRemoteNetworkCarKind}) {
      SCOPED_TRACE(testing::Message() << std::hex << kind << std::dec << " falling at " << f.speed);
      S(0)->dropValue = 0.0f;
      float aux = 0.0f;
      vk8test::SetCarMotion(Car(0), kind, 1.0f, -f.speed, 2.0f);
      EXPECT_EQ(game::ComputeSoundDefGain(Source(0), -1, d.address(), 0, aux), 0.0f) << "still falling";
      EXPECT_NEAR(float(S(0)->dropValue), f.speed, 1e-5f);
      vk8test::SetCarMotion(Car(0), kind, 1.0f, 0.0f, 2.0f);
      EXPECT_NEAR(game::ComputeSoundDefGain(Source(0), -1, d.address(), 0, aux), f.landing, 1e-5f) << "landed";
      EXPECT_EQ(float(S(0)->dropValue), 0.0f);
    }
  }
}

// A set's voice: started above the start level once its re-trigger delay
// has passed, refreshed while it stays at the keep level, stopped below;
// nothing starts without `enable`; a stopping source stops its voices.
TEST_F(RaceAudio, TheVoiceSetStartsKeepsAndStopsItsVoices) {
  rex::Store<int32_t>(kList, 1);
  rex::GuestRef<game::SoundDef> d(game::SoundDefAddress(kList, 0));
  d->soundId = game::kRaceCueBank;
  d->kind = 1;
  d->lower = 0;
  d->upper = 100;
  d->levelPercent = 100;
  d->retriggerDelay = 34;
  d->cueIndex = 2;
  // The pitch: the table's 30 at rev 300 on a base near the top of the word,
  // the sum wrapped as a 32-bit word.
  d->pitchBase = std::numeric_limits<int32_t>::max() - 9;
  S(0)->revInput = 300;
  rex::GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(0))->list = kList;
  S(0)->car = Car(0);
  S(0)->state = 1;
  S(0)->sourceLevel = 1.0f;
  S(0)->engineLayout = 1;
  S(0)->load = 50;
  S(0)->gear = 3;
  S(0)->position[0] = 4.0f;
  Slot(0, 0, 0)->volumeCurve = kCurves;
  Slot(0, 0, 0)->pitchCurve = kCurves + 512;
  for (int32_t frame = 0; frame < 2; ++frame) {
    game::UpdateSourceVoiceSet(Source(0), 0, 17, 1);
    EXPECT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotFree) << "the re-trigger delay " << frame;
  }
  EXPECT_EQ(Slot(0, 0, 0)->freeMilliseconds, 34);
  game::UpdateSourceVoiceSet(Source(0), 0, 17, 1);
  ASSERT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotPositioned);
  EXPECT_EQ(Slot(0, 0, 0)->freeMilliseconds, 17);
  const uint32_t id = Slot(0, 0, 0)->instance;
  EXPECT_NEAR(Volume(id), 0.5f, 1e-6f);
  ASSERT_EQ(InstancesOf(id).size(), 1u);
  EXPECT_EQ(int32_t(I(InstancesOf(id)[0]).paramC), std::numeric_limits<int32_t>::min() + 20);
  EXPECT_EQ(S(0)->previousGear, 3);
  EXPECT_EQ(float(S(0)->previousPosition[0]), 4.0f);
  S(0)->load = 100;
  game::UpdateSourceVoiceSet(Source(0), 0, 17, 0);
  EXPECT_EQ(Slot(0, 0, 0)->instance, id);
  EXPECT_NEAR(Volume(id), 1.0f, 1e-6f) << "refreshed without enable";
  S(0)->load = 0;
  game::UpdateSourceVoiceSet(Source(0), 0, 17, 1);
  EXPECT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotFree) << "below the keep level";
  S(0)->load = 100;
  Slot(0, 0, 0)->freeMilliseconds = 100;
  game::UpdateSourceVoiceSet(Source(0), 0, 17, 0);
  EXPECT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotFree) << "enable 0 starts nothing";
  game::UpdateSourceVoiceSet(Source(0), 0, 17, 1);
  ASSERT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotPositioned);
  // A stopped source: its voices go.
  game::CarAt(Car(0)).active = int32_t(1);
  game::StopCarSoundSource(Source(0));
  EXPECT_EQ(S(0)->state, 2);
  EXPECT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotFree);
}

// Outside races the shown car's engine voices run at rev 300 from the
// second frame on: a definition driven by speed is skipped, one whose
// tables give no level never starts; the voice sits at the car, heard by
// listener 0, which takes the menu listener's place; its level follows the
// tables until it falls below the keep level.
TEST_F(RaceAudio, TheShownCarsEngineVoicesOutsideRaces) {
  const uint32_t zero_curve = kCurves + 1024;
  std::memset(rex::GuestToHost(zero_curve), 0, 512);
  rex::Store<int32_t>(kList, 3);
  for (int32_t k = 0; k < 3; ++k) {
    rex::GuestRef<game::SoundDef> d(game::SoundDefAddress(kList, k));
    d->soundId = game::kRaceCueBank;
    d->kind = 0;
    d->levelPercent = 100;
    d->cueIndex = k;
    d->pitchBase = 100;
    d->curveBySpeed = k == 1 ? 1 : 0;
    Slot(0, 0, k)->volumeCurve = kCurves;
    Slot(0, 0, k)->pitchCurve = k == 2 ? zero_curve : kCurves + 512;
  }
  rex::GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(0))->list = kList;
  S(0)->tableRow = 0;
  Audio()->menuListenerObject = kListener;
  Audio()->frameCounter = 0;
  const float at[3] = {1.0f, 2.0f, 3.0f};
  for (uint32_t i = 0; i < 3; ++i) rex::Store<float>(kListener + game::kListenerPosition + 4 * i, at[i]);
  rex::Store<float>(kListener + game::kListenerHeading, 0.0f);
  Audio()->listener.velocity[0] = 5.0f;

  game::UpdateFreeListenerAudio(game::RaceAudio(), 5.0f, 0.0f, -7.0f);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(float(Audio()->listener.position[i]), at[i]) << i;
    EXPECT_EQ(float(Audio()->previousListenerPosition[i]), at[i]) << i;
  }
  EXPECT_EQ(float(Audio()->listener.velocity[0]), 0.0f);
  EXPECT_EQ(float(Audio()->listener.top[1]), 1.0f);
  EXPECT_EQ(Audio()->frameCounter, 1);
  EXPECT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotFree) << "not on the first frame";

  game::UpdateFreeListenerAudio(game::RaceAudio(), 5.0f, 0.0f, -7.0f);
  EXPECT_EQ(S(0)->load, 60);
  EXPECT_EQ(S(0)->revInput, 300);
  ASSERT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotPositioned);
  const uint32_t id = Slot(0, 0, 0)->instance;
  const auto ids = InstancesOf(id);
  ASSERT_EQ(ids.size(), 1u);
  // The pitch table at 300 is 30: the parameter 100 + 30; the level 1.0 x
  // 30 clamped to 1.0.
  EXPECT_EQ(int32_t(I(ids[0]).paramC), 130);
  EXPECT_NEAR(Volume(id), 1.0f, 1e-6f);
  // A base too near the top of the word: the sum wraps as a 32-bit word.
  rex::GuestRef<game::SoundDef>(game::SoundDefAddress(kList, 0))->pitchBase = std::numeric_limits<int32_t>::max() - 9;
  game::UpdateFreeListenerAudio(game::RaceAudio(), 5.0f, 0.0f, -7.0f);
  EXPECT_EQ(int32_t(I(ids[0]).paramC), std::numeric_limits<int32_t>::min() + 20);
  rex::GuestRef<game::SoundDef>(game::SoundDefAddress(kList, 0))->pitchBase = 100;
  EXPECT_EQ(float(Slot(0, 0, 0)->position[2]), -7.0f);
  EXPECT_EQ(Slot(0, 0, 1)->state, game::kVoiceSlotFree) << "driven by speed";
  EXPECT_EQ(Slot(0, 0, 2)->state, game::kVoiceSlotFree) << "its pitch table gives no level";

  for (uint32_t i = 0; i < 128; ++i) rex::Store<float>(kCurves + 4 * i, 0.25f);
  game::UpdateFreeListenerAudio(game::RaceAudio(), 5.0f, 0.0f, -7.0f);
  EXPECT_EQ(Slot(0, 0, 0)->instance, id);
  EXPECT_NEAR(Volume(id), 0.25f, 1e-6f) << "refreshed";
  for (uint32_t i = 0; i < 128; ++i) rex::Store<float>(kCurves + 4 * i, 0.001f);
  game::UpdateFreeListenerAudio(game::RaceAudio(), 5.0f, 0.0f, -7.0f);
  EXPECT_EQ(Slot(0, 0, 0)->state, game::kVoiceSlotFree) << "below the keep level";
  Frame();
  Frame();
  EXPECT_FALSE(Playing(id));
  EXPECT_EQ(Audio()->frameCounter, 5);
}

// The car kind picks the shared definitions a source runs: all (kind 0),
// all but 13 (kind 1), only 5, 6, 9, 10 and 12 (others).
TEST_F(RaceAudio, TheCarKindFiltersTheSharedSet) {
  rex::Store<int32_t>(kList, 14);
  for (int32_t k = 0; k < 14; ++k) {
    rex::GuestRef<game::SoundDef> d(game::SoundDefAddress(kList, k));
    d->soundId = game::kRaceCueBank;
    d->kind = 0;
    d->levelPercent = 100;
    d->cueIndex = 0;
    Slot(0, 1, k)->volumeCurve = kCurves;
    Slot(0, 1, k)->pitchCurve = kCurves + 512;
  }
  rex::GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(game::kSharedSoundSet))->list = kList;
  S(0)->car = Car(0);
  S(0)->engineLayout = 1;
  struct Case {
    int32_t kind;
    std::vector<int32_t> started;
  };
  std::vector<int32_t> all(14), but13(13);
  for (int32_t k = 0; k < 14; ++k) all[std::size_t(k)] = k;
  for (int32_t k = 0; k < 13; ++k) but13[std::size_t(k)] = k;
  for (const Case& c : {Case{0, all}, Case{1, but13}, Case{2, {5, 6, 9, 10, 12}}, Case{0x2002, {5, 6, 9, 10, 12}}}) {
    S(0)->carKind = c.kind;
    S(0)->state = 1;
    game::UpdateSourceVoiceSet(Source(0), 1, 17, 1);
    std::vector<int32_t> started;
    for (int32_t k = 0; k < 14; ++k) {
      if (Slot(0, 1, k)->state != game::kVoiceSlotFree) started.push_back(k);
    }
    EXPECT_EQ(started, c.started) << c.kind;
    S(0)->state = 2;
    S(0)->carKind = 0;
    game::UpdateSourceVoiceSet(Source(0), 1, 17, 1);
    for (int32_t k = 0; k < 14; ++k) ASSERT_EQ(Slot(0, 1, k)->state, game::kVoiceSlotFree) << k;
  }
}

// The race stops: the race shut-down's skips inactive cars, the scene
// tear-down's stops every source; both stop the race-wide cues.
TEST_F(RaceAudio, TheStopsStopSourcesAndTheRaceCues) {
  for (int32_t i = 0; i < 2; ++i) {
    S(i)->car = Car(i);
    S(i)->state = 1;
    S(i)->carKind = 1;
    ASSERT_EQ(game::StartSourceVoice2D(Source(i), game::kRaceCueBank, 0, 1.0f, 0.0f, 0, 1, 14), 1);
  }
  ActiveCar(0, 1);
  const uint32_t list = game::RaceAudio() + 308;
  ASSERT_EQ(game::SndPlayCue(game::kRaceCueBank, 1, 1.0f, 0.0f, 0, list + 4 * 73), 0);
  const uint32_t race_cue = rex::Load<uint32_t>(list + 4 * 73);
  Audio()->sourceCount = 2;
  game::StopRaceCarSounds(game::RaceAudio());
  EXPECT_EQ(S(0)->state, 2);
  EXPECT_EQ(Slot(0, 1, 14)->state, game::kVoiceSlotFree);
  EXPECT_EQ(S(1)->state, 1) << "an inactive car's source";
  EXPECT_EQ(Slot(1, 1, 14)->state, game::kVoiceSlotFlat);
  game::StopAllCarSounds(game::RaceAudio());
  EXPECT_EQ(S(1)->state, 2);
  EXPECT_EQ(Slot(1, 1, 14)->state, game::kVoiceSlotFree);
  Frame();
  Frame();
  EXPECT_FALSE(Playing(race_cue));
  // The race controller's cue instance stop stops every cue.
  ASSERT_EQ(game::SndPlayCue(game::kRaceCueBank, 1, 1.0f, 0.0f, 0, kCarTable), 0);
  EXPECT_EQ(game::StopRaceCueInstance(game::RaceAudio() + 2048), 0);
  Frame();
  Frame();
  EXPECT_FALSE(Playing(rex::Load<uint32_t>(kCarTable)));
}


// The nearest-eight rule of race kind 1: more than eight sources keep the
// eight nearest other than source 0 (a tie replaces the farthest), the
// rest are culled; eight sources or another kind cull nobody.
TEST_F(RaceAudio, TheNearestEightSoundInABigRace) {
  constexpr uint32_t kSetup = 0x40243000;
  Claim(kSetup, 64);
  rex::Store<int32_t>(kSetup + 60, 1);
  Audio()->raceObject = kSetup;
  Audio()->listenerObject = kListener;
  auto run = [&](int32_t count, const std::vector<float>& distances) {
    Audio()->sourceCount = count;
    for (int32_t i = 0; i < game::kCarSoundSources; ++i) {
      S(i)->car = 0;  // no car: the sources are not updated, only ruled
      S(i)->muteState = 5;
      S(i)->listenerDistance = i < int32_t(distances.size()) ? distances[std::size_t(i)] : 0.0f;
    }
    game::UpdateRaceAudio(game::RaceAudio(), 0);
    std::vector<int32_t> states;
    for (int32_t i = 0; i < count; ++i) states.push_back(S(i)->muteState);
    return states;
  };
  const std::vector<float> eight = {0, 10, 20, 30, 40, 50, 60, 70, 80};
  EXPECT_EQ(run(8, eight), (std::vector<int32_t>{5, 5, 5, 5, 5, 5, 5, 5})) << "eight: no rule";
  EXPECT_EQ(run(9, eight), (std::vector<int32_t>{5, 0, 0, 0, 0, 0, 0, 0, 0})) << "nine: all kept";
  std::vector<float> ten = eight;
  ten.push_back(80);  // as far as source 8: it takes its place
  EXPECT_EQ(run(10, ten), (std::vector<int32_t>{5, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
  ten.back() = 90;
  EXPECT_EQ(run(10, ten), (std::vector<int32_t>{5, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(run(10, std::vector<float>(10, 0.0f)), (std::vector<int32_t>{5, 0, 0, 0, 0, 0, 0, 0, 0, 1}))
      << "every candidate at 0: nothing replaced";
  rex::Store<int32_t>(kSetup + 60, 2);
  EXPECT_EQ(run(10, ten), (std::vector<int32_t>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5})) << "another race kind";
}

// The listeners: listener 0 from view 0 (position, the move since the last
// frame, zero in a view cut, its front turned by the heading); listener 1
// only in race-state kind 3, still; the frame counter, the first frame held
// and the previous position kept.
TEST_F(RaceAudio, TheListenersFollowTheViews) {
  constexpr uint32_t kSecond = kListener + 0x200;
  Audio()->listenerObject = kListener;
  Audio()->listenerObject2 = kSecond;
  Audio()->sourceCount = 0;
  Audio()->frameCounter = 0;
  Audio()->muted = 0;
  auto place = [](uint32_t view, float x, float heading) {
    rex::Store<float>(view + game::kListenerPosition, x);
    rex::Store<float>(view + game::kListenerPosition + 8, 2.0f);
    rex::Store<float>(view + game::kListenerHeading, heading);
  };
  place(kListener, 3.0f, 1.5707964f);
  place(kSecond, 7.0f, 0.0f);
  Audio()->previousListenerPosition[0] = 1.0f;
  game::UpdateRaceAudio(game::RaceAudio(), 0);
  EXPECT_EQ(Audio()->muted, 1) << "the first frame";
  EXPECT_EQ(Audio()->frameCounter, 1);
  auto& l = Audio()->listener;
  EXPECT_FLOAT_EQ(l.position[0], 3.0f);
  EXPECT_FLOAT_EQ(l.velocity[0], 2.0f);
  EXPECT_FLOAT_EQ(l.velocity[2], 2.0f);
  EXPECT_NEAR(l.front[0], 1.0f, 1e-6f);
  EXPECT_NEAR(l.front[2], 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(l.top[1], 1.0f);
  EXPECT_FLOAT_EQ(Audio()->previousListenerPosition[0], 3.0f);
  EXPECT_FLOAT_EQ(Audio()->listener2.position[0], 0.0f) << "listener 1 outside kind 3";
  place(kListener, 4.0f, 0.0f);
  game::UpdateRaceAudio(game::RaceAudio(), 0);
  EXPECT_EQ(Audio()->muted, 2) << "released in the second frame";
  EXPECT_FLOAT_EQ(l.velocity[0], 1.0f);
  EXPECT_FLOAT_EQ(l.velocity[2], 0.0f);
  EXPECT_NEAR(l.front[2], -1.0f, 1e-6f);
  rex::Store<int32_t>(kListener + game::kListenerViewCutWord, 1);
  RaceStateWord(game::kRaceStateKindWord, 3);
  place(kListener, 9.0f, 0.0f);
  game::UpdateRaceAudio(game::RaceAudio(), 0);
  EXPECT_FLOAT_EQ(l.velocity[0], 0.0f) << "a view cut";
  EXPECT_FLOAT_EQ(Audio()->listener2.position[0], 7.0f);
  EXPECT_FLOAT_EQ(Audio()->listener2.velocity[0], 0.0f);
  EXPECT_EQ(Audio()->muted, 0);
}

// A source's frame: the engine values, the zone, the proximity, the dip of
// a gear change, the computer cars' floor and rev profiles, the play state.
TEST_F(RaceAudio, ASourceFollowsItsCar) {
  RunningSource(0x0002);
  S(0)->engineLayout = 2;
  game::CarAt(Car(0)).controlLevels[0] = float(40.0f / game::kLoadScale);
  game::CarAt(Car(0)).engineSpeedMultiple = float(3000.0f);
  game::CarAt(Car(0)).gearDisplay = int32_t(2);
  game::CarAt(Car(0)).tracker.courseDistance = float(21.0f);
  RaceStateWord(game::kRaceStateRunningWord, 1);
  for (int f = 0; f < 30; ++f) game::UpdateCarSoundSource(Source(0), 3);
  EXPECT_EQ(S(0)->load, 40) << "a steady load converges";
  EXPECT_EQ(S(0)->revInput, 300);
  EXPECT_EQ(S(0)->gear, 2);
  EXPECT_EQ(S(0)->sectionIndex, 10);
  EXPECT_FLOAT_EQ(S(0)->listenerDistance, 0.0f);
  EXPECT_NEAR(S(0)->sourceLevel, 1.0f + game::kNearDistance * game::kNearSlopeB, 1e-5f);
  EXPECT_FLOAT_EQ(Slot(0, 1, 20)->position[0], 0.0f);
  EXPECT_FLOAT_EQ(S(0)->enginePosition[0], 0.0f) << "layout 2: at the car";
  // The last zone, the load floor of a computer car.
  game::CarAt(Car(0)).tracker.courseDistance = float(5000.0f);
  game::CarAt(Car(0)).controlLevels[0] = float(0.0f);
  for (int f = 0; f < 30; ++f) game::UpdateCarSoundSource(Source(0), 3);
  EXPECT_EQ(S(0)->sectionIndex, kZoneLength - 1);
  EXPECT_EQ(S(0)->load, 30);
  // Flag word 0x8001: not updated; 0x8003 is.
  for (uint32_t flags : {0x8001u, 0x8003u}) {
    game::CarAt(Car(0)).kind = uint32_t(flags);
    game::CarAt(Car(0)).gearDisplay = int32_t(int32_t(flags & 0xF));
    game::UpdateCarSoundSource(Source(0), 3);
    EXPECT_EQ(S(0)->gear, flags == 0x8001u ? 2 : 3) << flags;
  }
  // Hold 1: a computer car stops.
  Audio()->muted = 1;
  game::UpdateCarSoundSource(Source(0), 3);
  EXPECT_EQ(S(0)->pauseState, 1);
  EXPECT_EQ(S(0)->state, 2);
  Audio()->muted = 0;
  S(0)->muteState = 0;
  game::UpdateCarSoundSource(Source(0), 3);
  EXPECT_EQ(S(0)->state, 2) << "play state 0 leaves it stopped";
}

// The speed value (the curve input of the sounds read by speed) of a car
// moving at a given velocity is the same for every kind of car: a remote
// car's own velocity is in course units a step, some 270 times the published
// unit a local car's speed is in.
TEST_F(RaceAudio, EveryKindOfCarIsHeardAtTheSpeedValueOfItsSpeed) {
  RunningSource(0x0001);
  RaceStateWord(game::kRaceStateRunningWord, 1);
  struct Motion {
    float x, y, z;
    int32_t speedValue;  // trunc(3.6 x the speed)
  };
  const Motion motions[] = {{3.0f, 0.0f, 4.5f, 19}, {-12.0f, 0.25f, 6.0f, 48}, {40.0f, -1.0f, 25.0f, 169},
                            {0.0f, 0.0f, 0.0f, 0}};
  for (const Motion& m : motions) {
    for (int32_t kind : {0x0001, 0x0002, 0x1001, game::kRemoteNetworkCarKind}) {
      SCOPED_TRACE(testing::Message() << std::hex << kind << std::dec << " " << m.x << " " << m.z);
      vk8test::SetCarMotion(Car(0), kind, m.x, m.y, m.z);
      S(0)->carKind = kind;
      game::UpdateCarSoundSource(Source(0), 3);
      EXPECT_EQ(S(0)->speedValue, m.speedValue);
    }
  }
}

// Before the start a computer car follows its rev profile: the first pair
// until the count reaches -24,050, a third of a pair per 50 after; the
// pairs past the last are the last; none from -49 on.
TEST_F(RaceAudio, TheRevProfileLeadsTheStart) {
  constexpr uint32_t kProfiles = 0x40244000;
  Claim(kProfiles, 6 * 320);
  for (uint32_t i = 0; i < 160; ++i) {
    rex::Store<int8_t>(kProfiles + 320 * 2 + 2 * i, int8_t(i < 127 ? i : 127));
    rex::Store<int8_t>(kProfiles + 320 * 2 + 2 * i + 1, int8_t(i % 2 == 0 ? 50 : -5));
  }
  for (int32_t p = 0; p < 6; ++p) Audio()->revProfiles[p] = kProfiles + 320 * uint32_t(p);
  Audio()->sourceCount = 1;
  ActiveCar(0, 0);
  S(0)->car = Car(0);
  S(0)->state = 1;
  S(0)->scriptPick = 2;
  S(0)->revScale = 1.0f;
  struct Case {
    int32_t count;
    int32_t load, rev;
  };
  // t = 481 - q: -24,050 gives pair 0; -23,950 (q 479) pair 0 and 1 at 2:1
  // ... ; -100 (q 2, t 479: i 159, r 2) the last pair with itself.
  const int32_t last = 127;
  for (const Case& k : {Case{-24050, 50, 0}, Case{-30000, 50, 0}, Case{-23950, 50, int32_t((2 * 100) / 3.0f) / 10},
                        Case{-100, 30, (last * 300 / 3) / 10}}) {
    RaceStateWord(game::kRaceStateStartCount, k.count);
    game::UpdateCarSoundSource(Source(0), 3);
    EXPECT_EQ(S(0)->revInput, k.rev) << k.count;
    EXPECT_EQ(S(0)->load, k.load) << k.count;
  }
  game::CarAt(Car(0)).engineSpeedMultiple = float(5000.0f);
  RaceStateWord(game::kRaceStateStartCount, -49);
  for (int f = 0; f < 4; ++f) game::UpdateCarSoundSource(Source(0), 3);
  EXPECT_EQ(S(0)->revInput, 500) << "no profile from -49";
}

// A listened car's gear change dips its load: 80 % for a shift up, falling
// by 10 a frame.
TEST_F(RaceAudio, AGearChangeDipsTheListenedCarsLoad) {
  Zones(0);
  Audio()->sourceCount = 1;
  ActiveCar(0, 1);
  S(0)->car = Car(0);
  S(0)->state = 1;
  S(0)->carKind = 1;
  S(0)->viewCode = 1;
  S(0)->load = 100;
  for (auto& l : S(0)->loadSamples) l = 100;
  game::CarAt(Car(0)).controlLevels[0] = float(100.0f / game::kLoadScale);
  game::CarAt(Car(0)).gearDisplay = int32_t(2);
  S(0)->previousGear = 2;
  game::UpdateCarSoundSource(Source(0), 3);
  EXPECT_EQ(S(0)->load, 100);
  game::CarAt(Car(0)).gearDisplay = int32_t(3);
  std::vector<int32_t> loads;
  for (int f = 0; f < 9; ++f) {
    game::UpdateCarSoundSource(Source(0), 3);
    loads.push_back(S(0)->load);
  }
  // (8 x 100 + 800 + 10) / 16 = 100 at 20 %; then (8 x 20 + 810) / 16 = 60
  // at 30 %; the dip ends after eight frames.
  EXPECT_EQ(loads[0], 20) << "the listened car has no floor";
  EXPECT_EQ(loads[1], 18);
  EXPECT_EQ(S(0)->shiftDip, 0);
  // A shift down: 40, so 60 % of the smoothed load.
  S(0)->load = 100;
  game::CarAt(Car(0)).gearDisplay = int32_t(2);
  game::UpdateCarSoundSource(Source(0), 3);
  EXPECT_EQ(S(0)->shiftDip, 30);
  EXPECT_EQ(S(0)->load, 60);
}


// The source count: the race's player entries (an entry with a package
// name) and the race entry list's entry count (not the set-up's opponent
// entries, which the race fills from the list only once it binds its cars),
// fourteen opponents online; no sound package: no bank ids.
TEST_F(RaceAudio, TheSourceCountIsTheRacesCars) {
  const uint32_t setup = game::kGameStateRaceSetupAddress;
  const uint32_t players = setup + offsetof(game::RaceSetup, players);
  const uint32_t opponents = setup + offsetof(game::RaceSetup, opponents);
  static_assert(offsetof(game::RaceSetup, opponents) - offsetof(game::RaceSetup, players) == game::kOpponentEntriesOffset);
  rex::Store<uint32_t>(players, 0x1000);
  rex::Store<uint32_t>(opponents, 0x2000);
  Claim(game::kRaceEntryList, sizeof(game::RaceEntryList));
  auto list = rex::GuestRef<game::RaceEntryList>(game::kRaceEntryList);
  list->entryCount = 2;
  for (uint32_t j = 0; j < 2; ++j) list->entries[j].words[game::kEntryPackageName / 4] = 0x2000;
  Audio()->soundIdCount = 9;
  game::CollectCarSoundIds(game::RaceAudio(), 0);
  EXPECT_EQ(Audio()->sourceCount, 3);
  EXPECT_EQ(Audio()->soundIdCount, 0);
  rex::Store<uint32_t>(setup + offsetof(game::RaceSetup, event.raceKind), 4);
  game::CollectCarSoundIds(game::RaceAudio(), 0);
  EXPECT_EQ(Audio()->sourceCount, 1 + game::kOnlineOpponentCars);
}

// The race audio package of three cars' definition lists, whose lists use
// the bank ids {5, 3}, {3, 9} and {7}: the directory is laid out as the
// image holds it, the package object holds each member's data.
class RaceSoundBanks : public RaceAudio {
 protected:
  static constexpr uint32_t kDirectory = 0x40300000;
  static constexpr uint32_t kMembers = 0x40380000;  // member m at kMembers + 0x1000 m
  static constexpr uint32_t kNames = 0x40390000;    // the cars' package names, 16 bytes each
  static constexpr uint32_t kGivenEntries = kNames + 0x100;  // four player entries
  static constexpr const char* kCarNames[] = {"carA", "carB", "carC"};

  void SetUp() override {
    RaceAudio::SetUp();
    Claim(game::kPackageDataBlock, game::kOwnDataBlockSize);
    Claim(game::kPackageLoaderDataBlock, game::kOwnDataBlockSize);
    Claim(game::kPackageDirectoryImageAddress, sizeof(game::PackageDirectoryImage));
    Claim(kDirectory, 0x10000);
    Claim(kMembers, 0x4000);
    Claim(kNames, 0x400);
    const std::vector<std::vector<int32_t>> ids = {{5, 3}, {3, 9}, {7}};
    vk8test::GameArchives archives;
    vk8test::ArchivePackage package{"race_sound", {}};
    for (std::size_t m = 0; m < ids.size(); ++m) package.members.push_back({kCarNames[m], DefinitionList(ids[m])});
    archives[0].push_back(package);
    const vk8test::PackageDirectoryLayout layout = vk8test::LayOutPackageDirectory(archives, {}, kDirectory);
    WriteBytes(layout.base, layout.tables.data(), layout.tables.size());
    *rex::GuestRef<game::PackageDirectoryImage>(game::kPackageDirectoryImageAddress) = layout.record;
    game::OpenArchiveFiles();
    auto object = rex::GuestRef<game::PackageObject>(game::kRaceAudioPackageObject);
    object->slot = 0;
    for (std::size_t m = 0; m < ids.size(); ++m) {
      const std::string& data = package.members[m].data;
      WriteBytes(ListOf(int32_t(m)), data.data(), data.size());
      object->members[m] = ListOf(int32_t(m));
      WriteString(kNames + 16 * uint32_t(m), kCarNames[m]);
    }
  }
  void TearDown() override {
    game::UnloadRaceSoundBanks(game::RaceAudio());
    RaceAudio::TearDown();
  }
  // A definition list of one engine definition per id.
  static std::string DefinitionList(const std::vector<int32_t>& ids) {
    std::string bytes(game::kSoundDefListHead + sizeof(game::SoundDef) * ids.size(), '\0');
    game::SoundDefList head{};
    head.count = int32_t(ids.size());
    std::memcpy(bytes.data(), &head, sizeof(head));
    for (std::size_t k = 0; k < ids.size(); ++k) {
      game::SoundDef def{};
      def.soundId = ids[k];
      def.levelPercent = 50;
      std::memcpy(bytes.data() + game::kSoundDefListHead + sizeof(game::SoundDef) * k, &def, sizeof(def));
    }
    return bytes;
  }
  static uint32_t ListOf(int32_t car) { return kMembers + 0x1000 * uint32_t(car); }
  // Entry `slot` of the set-up's players (0 to 3) or opponents (4 on) names
  // car `car` (-1: an empty, inactive entry).
  static void Entry(int32_t slot, int32_t car) {
    const uint32_t setup = game::kGameStateRaceSetupAddress;
    const uint32_t entry = slot < 4 ? setup + offsetof(game::RaceSetup, players) + 140 * uint32_t(slot)
                                    : setup + offsetof(game::RaceSetup, opponents) + 140 * uint32_t(slot - 4);
    rex::Store<uint32_t>(entry + game::kEntryPackageName, car < 0 ? 0 : kNames + 16 * uint32_t(car));
  }
};

// Player car A ({5, 3}); the set-up's opponents B ({3, 9}), an empty entry
// and C ({7}); the race entry list's two entries C and B (and a third, B
// again, past its entry count). An ordinary race takes its opponents from
// the entry list, its entry count of them: ids 3, 5, 7, 9, three sources,
// rows A, C, B. Online (race kind 4) the set-up's: the empty entry is an
// inactive car: it counts towards the 1 + 14 sources but adds no ids and
// takes no row, so car C's list gets row 2.
TEST_F(RaceSoundBanks, TheRacesCarsGiveTheBankIdsAndTheirSetTableRows) {
  struct Case {
    const char* what;
    uint32_t raceKind;
    std::vector<int32_t> ids;
    int32_t sources;
    std::vector<int32_t> rows;  // the car whose list each row holds
  };
  const Case cases[] = {
      {"ordinary race", 0, {3, 5, 7, 9}, 3, {0, 2, 1}},
      {"online race", 4, {3, 5, 7, 9}, 1 + game::kOnlineOpponentCars, {0, 1, 2}},
  };
  Entry(0, 0);
  Entry(4, 1);
  Entry(5, -1);
  Entry(6, 2);
  Claim(game::kRaceEntryList, sizeof(game::RaceEntryList));
  auto list = rex::GuestRef<game::RaceEntryList>(game::kRaceEntryList);
  list->entryCount = 2;
  for (int32_t k = 0; k < 3; ++k) list->entries[k].words[game::kEntryPackageName / 4] = kNames + 16 * uint32_t(k == 0 ? 2 : 1);
  for (const Case& c : cases) {
    rex::Store<uint32_t>(game::kGameStateRaceSetupAddress + offsetof(game::RaceSetup, event.raceKind), c.raceKind);
    game::CollectCarSoundIds(game::RaceAudio(), 0);
    EXPECT_EQ(Audio()->sourceCount, c.sources) << c.what;
    const std::vector<int32_t> ids(Audio()->soundIds, Audio()->soundIds + Audio()->soundIdCount);
    EXPECT_EQ(ids, c.ids) << c.what;
    game::RegisterRaceSoundBanks(game::RaceAudio());
    ASSERT_EQ(Audio()->setTableCount, int32_t(c.rows.size())) << c.what;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      auto row = rex::GuestRef<game::SoundSetTable>(game::SoundSetTableAddress(int32_t(r)));
      EXPECT_EQ(row->list, ListOf(c.rows[r])) << c.what << ", row " << r;
      EXPECT_NE(row->entries[0].volumeCurve, 0u) << c.what << ", row " << r;
    }
    EXPECT_EQ(Audio()->soundIdCount, int32_t(c.ids.size())) << "the missing banks still count";
    game::UnloadRaceSoundBanks(game::RaceAudio());
    EXPECT_EQ(Audio()->setTableCount, 0) << c.what;
    EXPECT_EQ(Audio()->soundIdCount, 0) << c.what;
  }
  // The entries given by the caller stand for the players: car C plays.
  rex::Store<uint32_t>(game::kGameStateRaceSetupAddress + offsetof(game::RaceSetup, event.raceKind), 0);
  rex::Store<uint32_t>(kGivenEntries + game::kEntryPackageName, kNames + 32);
  game::CollectCarSoundIds(game::RaceAudio(), kGivenEntries);
  EXPECT_EQ(std::vector<int32_t>(Audio()->soundIds, Audio()->soundIds + Audio()->soundIdCount),
            (std::vector<int32_t>{3, 7, 9}));
}

}  // namespace

namespace {

// The course ambience stream on a straight course of 64 points 10 units
// apart along z (a road 4 units to the left and 8 to the right of the
// line) and a stream file 3 of 60 clips. Every call draws the next value of
// the seed sequence (seed x 1664525 + 1013904223); r = the seed / 2 picks
// the roll (r mod 1000, against the zone's chance) and the clip's last
// digit (r mod 10).
class AmbienceStream : public RaceAudio {
 protected:
  static constexpr uint32_t kPoints = 0x40260000;
  static constexpr uint32_t kDirectoryBlock = 0x40270000;
  static constexpr int32_t kLoopPoints = 64;

  void SetUp() override {
    RaceAudio::SetUp();
    Claim(game::kCourseDataBase, game::kCourseDataEnd - game::kCourseDataBase);
    Claim(game::kCourseLineAddress, game::kCourseLineGlobalsEnd - game::kCourseLineAddress);
    game::WriteMathImageData();
    game::WriteCourseConstants();
    vk8test::UseUnitCourseLengths();
    std::vector<vk8test::PathPointValues> loop;
    for (int32_t k = 0; k < kLoopPoints; ++k) {
      loop.push_back({.x = 0.0f, .z = 10.0f * float(k), .upperWidth = 8, .lowerWidth = 4});
    }
    const std::vector<uint8_t> block = vk8test::PathPointBlock(loop);
    Claim(kPoints, block.size() + 0x200);
    WriteBytes(kPoints, block.data(), block.size());
    const uint32_t after = kPoints + uint32_t(block.size());
    game::SetUpCourseLine(game::kCourseLineAddress, kPoints, uint32_t(block.size()), after, after, 3 * game::kCourseSpanSize, 0, 0);
    Claim(kDirectoryBlock, 0x400);
    std::vector<uint32_t> sectors;
    for (uint32_t e = 0; e < 60; ++e) sectors.push_back(e);
    directory_ = audiotest::StartStreamDirectory({{3, kDirectoryBlock}}, sectors);
    ASSERT_EQ(game::ActivateStreamDirectory(directory_), 0);
    game::ResetStreamSlotRecord(Slot());
    ASSERT_EQ(game::SetStreamSlotName(Slot(), 3, 3), 0);
    Zones(0);
    for (int32_t z = 0; z < kZoneLength; ++z) {
      ZoneByte(12, z, 4);
      ZoneByte(13, z, 2);
    }
    ActiveCar(0, 1);
    S(0)->car = Car(0);
    S(0)->speedValue = 181;
    S(0)->sectionIndex = 0;
  }
  void TearDown() override {
    audiotest::StopStreamDirectory(directory_);
    RaceAudio::TearDown();
  }
  static uint32_t Slot() { return game::RaceAudio() + uint32_t(offsetof(RaceAudioRecord, ambienceSlot)); }
  static game::StreamChannel& Channel() { return game::StreamChannelRecord(3); }
  static uint32_t Next(uint32_t seed) { return seed * 1664525u + 1013904223u; }
  // A seed whose next r ends in `digit` and rolls below `below`.
  static uint32_t SeedFor(uint32_t digit, uint32_t below) {
    for (uint32_t s = 0;; ++s) {
      const uint32_t r = Next(s) >> 1;
      if (r % 10 == digit && r % 1000 < below) return s;
    }
  }
  // Both sides' chance in every zone.
  static void Chance(int8_t side0, int8_t side1) {
    for (int32_t z = 0; z < kZoneLength; ++z) {
      ZoneByte(14, z, side0);
      ZoneByte(15, z, side1);
    }
  }
  uint32_t directory_ = 0;
};

// What holds a clip back, each with a seed that would fire it: the race
// kind 3 (only the seed moves), a chance of 0 or below, a speed of 180, a
// close race's +972 at 7; then group 4 with r ending in 7 plays clip 47 on
// side 0, triggered at the look-ahead point; with side 0's chance 0 the
// same roll fires side 1 (group 2).
TEST_F(AmbienceStream, TheRollPicksTheClipOnlyWhenEverythingAllows) {
  const uint32_t seed = SeedFor(7, 100);
  struct Case {
    const char* what;
    int32_t kind, speed, scaleA, scaleB;
    int8_t chance;
  };
  for (const Case& c : {Case{"kind 3", 3, 181, 0, 0, 127}, Case{"chance 0", 0, 181, 0, 0, 0},
                        Case{"chance below 0", 0, 181, 0, 0, -5}, Case{"speed 180", 0, 180, 0, 0, 127},
                        Case{"+972 at 7", 0, 181, 1, 7, 127}}) {
    RaceStateWord(game::kRaceStateKindWord, c.kind);
    RaceStateWord(game::kRaceStatePlayerLaps, c.scaleA);
    RaceStateWord(game::kRaceStatePlayerPlace, c.scaleB);
    S(0)->speedValue = c.speed;
    Chance(c.chance, c.chance);
    Audio()->ambienceSeed = seed;
    game::UpdateAmbienceStream(Source(0));
    EXPECT_EQ(Audio()->ambienceSeed, Next(seed)) << c.what;
    EXPECT_EQ(Channel().phase, game::kStreamIdle) << c.what;
    EXPECT_EQ(rex::GuestRef<game::StreamSlot>(Slot())->entryIndex, -1) << c.what;
  }
  // +972 below 3 doubles the chance: a roll of 100 .. 199 fires a chance of
  // 100 only then.
  RaceStateWord(game::kRaceStateKindWord, 0);
  RaceStateWord(game::kRaceStatePlayerLaps, 0);
  S(0)->speedValue = 181;
  S(0)->sectionIndex = 3;
  game::CarAt(Car(0)).tracker.courseDistance = float(20.5f);
  Chance(127, 127);
  Audio()->ambienceSeed = seed;
  game::UpdateAmbienceStream(Source(0));
  EXPECT_EQ(rex::GuestRef<game::StreamSlot>(Slot())->entryIndex, 47);
  EXPECT_NE(Channel().phase, game::kStreamIdle);
  // 181 / 3 = 60 ahead: point (20 + 120) mod 64 = 12 on side 0.
  EXPECT_EQ(Audio()->ambienceTrigger[0], 12);
  EXPECT_EQ(Audio()->ambienceTrigger[1], -1);
  Channel().phase = game::kStreamIdle;
  Chance(0, 127);
  Audio()->ambienceSeed = seed;
  game::UpdateAmbienceStream(Source(0));
  EXPECT_EQ(rex::GuestRef<game::StreamSlot>(Slot())->entryIndex, 27);
  EXPECT_EQ(Audio()->ambienceTrigger[0], -1);
  EXPECT_EQ(Audio()->ambienceTrigger[1], 12);
  // A close race's +972 below 3 doubles the chance: a roll of 100 .. 199
  // misses a chance of 100 and hits the doubled one.
  Channel().phase = game::kStreamIdle;
  uint32_t doubled = 0;
  while ((Next(doubled) >> 1) % 1000 / 100 != 1) ++doubled;
  Chance(100, 0);
  Audio()->ambienceSeed = doubled;
  game::UpdateAmbienceStream(Source(0));
  EXPECT_EQ(Channel().phase, game::kStreamIdle);
  RaceStateWord(game::kRaceStatePlayerLaps, 1);
  RaceStateWord(game::kRaceStatePlayerPlace, 2);
  Audio()->ambienceSeed = doubled;
  game::UpdateAmbienceStream(Source(0));
  EXPECT_NE(Channel().phase, game::kStreamIdle);
}

// A playing clip is placed at its trigger point beside the road, side 0
// and side 1 on either side of a listener looking along the course (side 0
// the nearer, 4 units off the line against 8); it keeps being placed at any
// speed; held, it is stopped.
TEST_F(AmbienceStream, APlayingClipIsPlacedOnItsSide) {
  Chance(0, 0);
  Channel().phase = game::kStreamPlaying;
  for (auto* l : {&Audio()->listener}) {
    l->position[2] = 120.0f * game::kPositionScale;  // at point 12 (the course's units to the listener's)
    l->front[2] = 1.0f;       // looking along the course
  }
  S(0)->speedValue = 0;
  Audio()->ambienceTrigger[0] = 12;
  Audio()->ambienceTrigger[1] = -1;
  game::UpdateAmbienceStream(Source(0));
  const float left0 = Channel().speakerLevels[0], right0 = Channel().speakerLevels[1];
  Audio()->ambienceTrigger[0] = -1;
  Audio()->ambienceTrigger[1] = 12;
  game::UpdateAmbienceStream(Source(0));
  const float left1 = Channel().speakerLevels[0], right1 = Channel().speakerLevels[1];
  EXPECT_GT(left0 + right0, 0.0f);
  EXPECT_GT(left1 + right1, 0.0f);
  EXPECT_NE(left0 > right0, left1 > right1) << left0 << " " << right0 << " / " << left1 << " " << right1;
  // The nearer side (4 units, side 0) is heard louder than the far one (8).
  EXPECT_GT(std::max(left0, right0), std::max(left1, right1));
  Audio()->muted = 1;
  game::UpdateAmbienceStream(Source(0));
  EXPECT_EQ(Channel().request, game::kStopRequest);
}

}  // namespace
