// The car event voices on the sound system with a race bank of 128 tones:
// the surface cues, wheel weights and layer mix, the course side, and the
// impact, event-state, gauge, special-state and surface one-shots with
// their holds, re-arms and thresholds; the hold of the race audio silences
// them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "game/audio_control/car_sound_source.h"
#include "game/audio_control/race_audio.h"
#include "game/audio_control/race_audio_frame.h"
#include "game/audio_control/race_audio_records.h"
#include "game/audio_control/race_audio_tuning.h"
#include "game/car_dynamics/race_car.h"
#include "game/main_loop/main_loop_data.h"
#include "game/race/race_frames.h"
#include "game/race/race_manager.h"
#include "game/race_modes/race_state.h"
#include "game/sound/cue_manager.h"
#include "game/sound/sound_bank_registry.h"
#include "game/sound/sound_system.h"
#include "sound_fixtures.h"
#include "sound_test.h"

namespace {

using game::CarSoundSource;
using game::RaceAudioRecord;

constexpr uint32_t kCar = 0x40200000;
constexpr uint32_t kRaceStateAt = 0x40240000;
constexpr uint32_t kGameObject = 0x40241000;
constexpr uint32_t kView = 0x40242000;
constexpr int32_t kBankCues = 128;

class CarEventVoices : public vk8test::SoundCueTest {
 protected:
  void SetUp() override {
    SoundCueTest::SetUp();
    ASSERT_EQ(game::SndInitEnvironment(0), 0);
    std::vector<vk8test::ToneEntry> tones(kBankCues, vk8test::ToneEntry{.frames = 4800});
    slot_ = Register(vk8test::MakeToneBank(game::kRaceCueBank, tones));
    Claim(game::CarSoundSourceTable(), sizeof(CarSoundSource) * game::kCarSoundSources);
    Claim(game::RaceAudio(), sizeof(RaceAudioRecord));
    Claim(game::kAudioControlDataBlock + 0x460, 0x100);
    Claim(kCar, 0x2000);
    Claim(kRaceStateAt, sizeof(game::RaceState));
    Claim(kGameObject, 0x100);
    Claim(kView, 0x200);
    Claim(game::kGameObjectPointer, 4);
    Claim(game::RaceStatePointer(), 4);
    Claim(game::SelectedMainView(), 4);
    rex::Store<uint32_t>(game::kGameObjectPointer, kGameObject);
    rex::Store<uint32_t>(game::RaceStatePointer(), kRaceStateAt);
    A()->listener.front[2] = -1.0f;
    A()->listener.top[1] = 1.0f;
    S()->car = kCar;
    S()->carKind = 1;
    game::CarAt(kCar).active = int32_t(1);
    for (uint32_t i = 0; i < 3; ++i) game::CarAt(kCar).position[i] = float(1.0f + float(i));
  }
  static uint32_t Source() { return game::CarSoundSourceAddress(0); }
  static rex::GuestRef<CarSoundSource> S() { return rex::GuestRef<CarSoundSource>(Source()); }
  static rex::GuestRef<RaceAudioRecord> A() { return rex::GuestRef<RaceAudioRecord>(game::RaceAudio()); }
  static rex::GuestRef<game::VoiceSlot> Slot(int32_t slot) {
    return rex::GuestRef<game::VoiceSlot>(game::VoiceSlotAddress(Source(), 1, slot));
  }
  static game::RaceCar& Car() { return game::CarAt(kCar); }
  static void RaceWord(uint32_t offset, int32_t v) { rex::Store<int32_t>(kRaceStateAt + offset, v); }
  // The race bank's cue that an instance plays.
  int32_t CueOf(uint32_t instance) const {
    const uint32_t data =
        rex::GuestRef<game::SoundBankRegistry>(rex::GuestRef<game::CueManager>(Manager())->registry)->slots[slot_].bankData;
    for (int32_t e = 0; e < game::BankEntryCount(data); ++e) {
      if (I(instance).sound == game::BankEntryVoiceBlock(data, e)) return e;
    }
    return -1;
  }
  // The cues started since the last call, in start order (play ids rise).
  std::vector<int32_t> Started() {
    std::vector<std::pair<uint32_t, int32_t>> found;
    for (uint32_t i = 0; i < game::kCueInstanceCount; ++i) {
      if (I(i).state == game::kCueInstanceFree || I(i).playId <= seen_) continue;
      found.push_back({I(i).playId, CueOf(i)});
    }
    std::sort(found.begin(), found.end());
    std::vector<int32_t> cues;
    for (const auto& [id, cue] : found) {
      cues.push_back(cue);
      seen_ = std::max(seen_, id);
    }
    return cues;
  }
  using Cues = std::vector<int32_t>;

  int32_t slot_ = -1;
  uint32_t seen_ = 0;
};

// Two impacts in a row give one cue: the hold keeps the next for ten frames,
// so an impact every frame sounds on frames 0, 11 and 22; the level is the
// base plus the strength, at most 1; held, only the hold counts down.
TEST_F(CarEventVoices, AnImpactCueHoldsOffTheNextForTenFrames) {
  Car().collisionWord = 1;
  Car().hitStrength = 0.5f;
  std::vector<int32_t> frames;
  for (int32_t f = 0; f < 23; ++f) {
    game::PlayImpactCue(Source());
    for (int32_t cue : Started()) {
      EXPECT_EQ(cue, 20);
      frames.push_back(f);
    }
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 11, 22}));
  EXPECT_EQ(Slot(31)->state, game::kVoiceSlotPositioned);
  EXPECT_NEAR(float(I(InstancesOf(Slot(31)->instance)[0]).paramA), 0.8f, 1e-6f);
  EXPECT_FLOAT_EQ(Slot(31)->position[2], 3.0f * game::kPositionScale) << "at the car";
  Car().hitStrength = 2.0f;
  S()->impactHold = 0;
  game::PlayImpactCue(Source());
  EXPECT_NEAR(float(I(InstancesOf(Slot(31)->instance)[0]).paramA), 1.0f, 1e-6f);
  Started();
  A()->muted = 1;
  S()->impactHold = 2;
  game::PlayImpactCue(Source());
  EXPECT_EQ(S()->impactHold, 1);
  game::PlayImpactCue(Source());
  game::PlayImpactCue(Source());
  EXPECT_EQ(S()->impactHold, 0) << "held: no new hold";
  EXPECT_TRUE(Started().empty());
}

// The gauge cue sounds when more gauges are full than before, while the
// race runs: 1, then 3 at once (cue 7), down to 1 (quiet) and up to 2 gives
// cue 6 again; before the race runs the count follows without a cue.
TEST_F(CarEventVoices, TheGaugeCueFollowsRisesOfTheFullCount) {
  auto gauges = [](int32_t n) {
    for (uint32_t i = 0; i < 3; ++i) Car().levelCopies[i] = int32_t(i) < n ? game::kGaugeFull : 0.5f;
  };
  gauges(1);
  game::PlayGaugeCue(Source());
  EXPECT_TRUE(Started().empty()) << "the race is not running";
  EXPECT_EQ(S()->gaugeCount, 1);
  RaceWord(game::kRaceStateRunningWord, 1);
  std::vector<int32_t> cues;
  for (int32_t n : {0, 1, 3, 3, 1, 2}) {
    gauges(n);
    game::PlayGaugeCue(Source());
    for (int32_t c : Started()) cues.push_back(c);
    EXPECT_EQ(S()->gaugeCount, n);
  }
  EXPECT_EQ(cues, (std::vector<int32_t>{5, 7, 6}));
  EXPECT_EQ(Slot(31)->state, game::kVoiceSlotFlat);
}

// The event-state cue: once per entry into state 1 (cue 7 + the level, at
// the rear wheels' midpoint); states 0 and 3 re-arm it and clear the frame
// count, state 2 counts on.
TEST_F(CarEventVoices, TheEventStateCueSoundsOncePerEntry) {
  Car().pulseKind = 2;
  for (uint32_t w = 2; w < 4; ++w) Car().wheelWorldPositions[w][0] = 4.0f * float(w);
  std::vector<int32_t> cues;
  std::vector<int32_t> frames;
  for (int32_t state : {0, 1, 1, 2, 3, 1, 2, 0}) {
    Car().pulseStateCopy = state;
    game::PlayEventStateCue(Source());
    for (int32_t c : Started()) cues.push_back(c);
    frames.push_back(S()->eventFrames);
  }
  EXPECT_EQ(cues, (std::vector<int32_t>{9, 9}));
  EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 0}));
  EXPECT_FLOAT_EQ(Slot(31)->position[0], 10.0f * game::kPositionScale) << "between wheels 2 and 3";
}

// The special-state cue starts on the frame its count reaches 5 and again
// every frame after; the surface step counts the frames, and after the
// state, with the wheels down, holds the layer mix at 1 while the count
// falls by 4.
TEST_F(CarEventVoices, TheSpecialStateCountsItsFramesAndRepeatsItsCue) {
  Car().pulseState = 3;
  std::vector<int32_t> frames;
  for (int32_t f = 1; f <= 7; ++f) {
    game::UpdateWheelSurfaces(Source());
    game::PlaySpecialStateCue(Source());
    EXPECT_EQ(S()->stateFrames, f);
    for (int32_t c : Started()) {
      EXPECT_EQ(c, 27);
      frames.push_back(f);
    }
  }
  EXPECT_EQ(frames, (std::vector<int32_t>{5, 6, 7}));
  Car().pulseState = 0;
  Car().contactFlag = 1;
  Car().value17B0 = 0.25f;
  std::vector<int32_t> counts;
  for (int f = 0; f < 2; ++f) {
    game::UpdateWheelSurfaces(Source());
    counts.push_back(S()->stateFrames);
    EXPECT_FLOAT_EQ(S()->layerMix, 1.0f);
  }
  EXPECT_EQ(counts, (std::vector<int32_t>{3, -1}));
  EXPECT_FLOAT_EQ(float(game::CarAt(kCar).value17B0), 0.0f) << "read and cleared";
  // Spent: the negative count is cleared, the layer mix is the car's value.
  Car().value17B0 = 0.25f;
  game::UpdateWheelSurfaces(Source());
  EXPECT_EQ(S()->stateFrames, 0);
  EXPECT_FLOAT_EQ(S()->layerMix, 0.25f);
  // Off the ground the layer mix is left alone.
  Car().contactFlag = 0;
  Car().value17B0 = 0.75f;
  game::UpdateWheelSurfaces(Source());
  EXPECT_FLOAT_EQ(S()->layerMix, 0.25f);
  EXPECT_TRUE(Started().empty());
}

// The wheel surfaces: the plain player car's cues from the two tables (84
// its own wheel's cue 87 - w), a change stopping that wheel's voice; any
// other car fixed at 84 and 97; the weights from the load balance (fixed
// for the network opponent); the surface one-shots above speed 60 only.
TEST_F(CarEventVoices, TheWheelSurfacesChooseTheLayerCuesAndWeights) {
  auto surfaces = [](int32_t code) {
    for (uint32_t w = 0; w < 4; ++w) Car().wheelsA.wheels[w].surfaceKind = code;
  };
  surfaces(1);
  game::UpdateWheelSurfaces(Source());
  for (int32_t w = 0; w < 4; ++w) {
    EXPECT_EQ(S()->wheelCueA[w], 87 - w);
    EXPECT_EQ(S()->wheelCueB[w], 97);
    EXPECT_EQ(S()->wheelSurface[w], 1);
  }
  // Wheel 1's layer A plays; a new surface stops it and sets the new cues.
  ASSERT_EQ(game::StartSourceVoice2D(Source(), game::kRaceCueBank, 86, 1.0f, 0.0f, 0, 1, 4), 1);
  ASSERT_EQ(game::StartSourceVoice2D(Source(), game::kRaceCueBank, 97, 1.0f, 0.0f, 0, 1, 8), 1);
  Started();
  surfaces(2);
  game::UpdateWheelSurfaces(Source());
  EXPECT_EQ(Slot(4)->state, game::kVoiceSlotFree);
  EXPECT_EQ(Slot(8)->state, game::kVoiceSlotFree);
  EXPECT_EQ(S()->wheelCueA[1], game::kSurfaceCuesA[2]);
  EXPECT_EQ(S()->wheelCueB[1], game::kSurfaceCuesB[2]);
  // The last code of the tables (11) still selects its cues; the first
  // code past them selects nothing: the cues stay (logged once).
  {
    vk8test::LogCapture capture;
    const int32_t last = game::kSurfaceCodes - 1;
    surfaces(last);
    game::UpdateWheelSurfaces(Source());
    const int32_t last_a = game::kSurfaceCuesA[last];
    EXPECT_EQ(S()->wheelCueA[2], last_a == game::kOwnWheelCue ? 87 - 2 : last_a);
    EXPECT_EQ(S()->wheelCueB[2], game::kSurfaceCuesB[last]);
    surfaces(10);  // the folder course's loose ground
    game::UpdateWheelSurfaces(Source());
    EXPECT_EQ(S()->wheelCueA[3], game::kSurfaceCuesA[10]);
    EXPECT_EQ(S()->wheelCueB[3], game::kSurfaceCuesB[10]);
    EXPECT_FALSE(capture.Contains("outside the surface cue tables"));
    surfaces(game::kSurfaceCodes);
    game::UpdateWheelSurfaces(Source());
    EXPECT_EQ(S()->wheelCueA[3], game::kSurfaceCuesA[10]);
    EXPECT_EQ(S()->wheelCueB[3], game::kSurfaceCuesB[10]);
    EXPECT_TRUE(capture.Contains("surface code 12 is outside the surface cue tables"));
    surfaces(-1);
    game::UpdateWheelSurfaces(Source());
    EXPECT_EQ(S()->wheelCueA[3], game::kSurfaceCuesA[10]);
  }
  // The weights: a = second value x K_weight, b = first x K_weight.
  Car().values278[0] = 0.5f;
  Car().values278[1] = 0.25f;
  game::UpdateWheelSurfaces(Source());
  const float a = 0.25f * game::kWheelWeightScale, b = 0.5f * game::kWheelWeightScale, base = game::kWheelWeightBase;
  const float expected[4] = {base + b - a, base + a + b, base - a - b, base + a - b};
  for (int32_t w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(S()->wheelWeight[w], expected[w]) << w;
  EXPECT_FLOAT_EQ(Slot(3 + 2)->position[0], 0.0f);
  Car().wheelWorldPositions[2][0] = 7.0f;
  game::UpdateWheelSurfaces(Source());
  EXPECT_FLOAT_EQ(Slot(3 + 2)->position[0], 7.0f * game::kPositionScale) << "the layer slots sit at their wheel";
  EXPECT_FLOAT_EQ(Slot(7 + 2)->position[0], 7.0f * game::kPositionScale);
  // Surface 4: the one-shots of wheels 0 and 2 need a speed above 60.
  surfaces(game::kOneShotSurface);
  S()->speedValue = 60;
  game::UpdateWheelSurfaces(Source());
  EXPECT_TRUE(Started().empty());
  S()->speedValue = 61;
  game::UpdateWheelSurfaces(Source());
  EXPECT_EQ(Started(), (Cues{91, 92}));
  game::UpdateWheelSurfaces(Source());
  EXPECT_EQ(Started(), (Cues{91, 92})) << "every frame while it holds";
  Car().pulseState = 1;
  game::UpdateWheelSurfaces(Source());
  EXPECT_TRUE(Started().empty()) << "not during the special state";
  Car().pulseState = 0;
  // Another kind: fixed cues on every wheel, no one-shots.
  S()->carKind = 2;
  game::UpdateWheelSurfaces(Source());
  EXPECT_TRUE(Started().empty());
  for (int32_t w = 0; w < 4; ++w) {
    EXPECT_EQ(S()->wheelCueA[w], 84);
    EXPECT_EQ(S()->wheelCueB[w], 97);
  }
  S()->carKind = game::kNetworkOpponentKind;
  game::UpdateWheelSurfaces(Source());
  for (int32_t w = 0; w < 4; ++w) EXPECT_FLOAT_EQ(S()->wheelWeight[w], game::kWheelWeightFixed);
  // Held: no one-shot and no frame count.
  S()->carKind = 1;
  A()->muted = 1;
  Car().pulseState = 3;
  const int32_t count = S()->stateFrames;
  game::UpdateWheelSurfaces(Source());
  EXPECT_EQ(S()->stateFrames, count);
  EXPECT_TRUE(Started().empty());
}

// The course side: full within the inner distance, fading to 0 at the
// outer one, nothing beyond; side 1 or 2 by the lateral offset, the side
// slots at the car plus the offset; the race's mode word silences it; the
// side angle is the view's heading plus the course heading, wrapped.
TEST_F(CarEventVoices, TheCourseSideFadesWithTheViewOffset) {
  A()->listenerObject = kView;
  rex::Store<float>(kView + game::kListenerHeading, 3.0f);
  Car().tracker.courseHeading = 1.0f;
  struct Case {
    float x, z, lateral;
    float proximity;
    int32_t side;
  };
  const float mid = (game::kSideOuter - 100.0f) * game::kSideFade;
  for (const Case& c : {Case{3.0f, 4.0f, 1.0f, 1.0f, 1}, Case{0.0f, 10.0f, -1.0f, mid, 2}, Case{0.0f, 20.0f, 1.0f, 0.0f, 1},
                        Case{20.0f, 1.0f, 1.0f, 0.0f, 0}}) {
    Car().view.displayOffset[0] = c.x;
    Car().view.displayOffset[2] = c.z;
    Car().tracker.lateral = c.lateral;
    game::UpdateCourseSideVoices(Source());
    EXPECT_NEAR(S()->proximity, c.proximity, 1e-6f) << c.x << ", " << c.z;
    EXPECT_EQ(S()->side, c.proximity > 0.0f ? c.side : 0) << c.x << ", " << c.z;
  }
  EXPECT_NEAR(S()->sideAngle, (4.0f - 2.0f * 3.14159265f) * game::kSideAngleScale, 1e-5f);
  Car().view.displayOffset[0] = 1.0f;
  Car().view.displayOffset[2] = 2.0f;
  game::UpdateCourseSideVoices(Source());
  EXPECT_FLOAT_EQ(Slot(1)->position[0], 2.0f * game::kPositionScale);
  EXPECT_FLOAT_EQ(Slot(2)->position[2], 5.0f * game::kPositionScale);
  RaceWord(game::kRaceStateFlagsWord, 1);
  game::UpdateCourseSideVoices(Source());
  EXPECT_FLOAT_EQ(S()->proximity, 0.0f);
  EXPECT_EQ(S()->side, 1) << "the side stays for the voices' pan";
}

// The engine sits between the front wheels (layout 1), the rear ones (3, 4)
// or at the car (any other layout): the wheels' positions in grid units
// times the position scale, or the source's audio position as it is.
TEST_F(CarEventVoices, TheEnginePositionFollowsTheLayout) {
  for (uint32_t w = 0; w < 4; ++w) Car().wheelWorldPositions[w][0] = 2.0f * float(w);
  S()->position[0] = 100.0f;
  struct Case {
    int32_t layout;
    float x;
  };
  const float k = game::kPositionScale;
  for (const Case& c : {Case{1, 1.0f * k}, Case{3, 5.0f * k}, Case{4, 5.0f * k}, Case{2, 100.0f}, Case{0, 100.0f}}) {
    S()->engineLayout = c.layout;
    game::UpdateEnginePosition(Source());
    EXPECT_FLOAT_EQ(S()->enginePosition[0], c.x) << c.layout;
  }
}

}  // namespace
